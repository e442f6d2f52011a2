/*
 * Starts the program through runKavro and links in KavroPlugin statically.
 */
#include "app/Startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KavroPlugin)

int main(int argc, char** argv) { return kavro::runKavro(argc, argv); }
