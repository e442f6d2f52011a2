#include "TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// Rules every view in src/ keeps, checked on the sources.
class QmlRulesTest : public QObject {
    Q_OBJECT

    static QStringList qmlFiles() {
        QStringList files;
        QDirIterator it(QStringLiteral(KAVRO_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

private Q_SLOTS:
    // Text renders markup by default: service data must never go through it.
    void everyTextIsPlainText() {
        const QRegularExpression bareText(QStringLiteral(R"(^\s*Text\s*\{)"), QRegularExpression::MultilineOption);
        QStringList offenders;
        for (const QString& path : qmlFiles()) {
            if (path.endsWith(QStringLiteral("/PlainText.qml")))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (bareText.match(QString::fromUtf8(f.readAll())).hasMatch())
                offenders << path;
        }
        QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("use PlainText in: ") + offenders.join(u' ')));
    }

    // A page's state object is `screenState`; `state` would shadow Item.state.
    void noStateAliasShadowsItemState() {
        const QRegularExpression stateAlias(QStringLiteral(R"(property\s+alias\s+state\s*:)"));
        for (const QString& path : qmlFiles()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!stateAlias.match(QString::fromUtf8(f.readAll())).hasMatch(), qPrintable(path));
        }
    }

    // Buttons are the shared pressable controls, reachable by keyboard.
    void noHandMadeButtons() {
        const QRegularExpression area(QStringLiteral(R"(MouseArea\s*\{[^}]*onClicked)"));
        const QStringList allowed = {QStringLiteral("/Pressable.qml")};
        QStringList offenders;
        for (const QString& path : qmlFiles()) {
            if (std::any_of(allowed.begin(), allowed.end(), [&](const QString& a) { return path.endsWith(a); }))
                continue;
            if (!path.contains(QStringLiteral("/screens/")))
                continue;  // frame and media views handle raw pointer input on purpose
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (area.match(QString::fromUtf8(f.readAll())).hasMatch())
                offenders << path;
        }
        QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("use KavroButton/Pressable in: ") + offenders.join(u' ')));
    }
};

KAVRO_TEST_MAIN(QmlRulesTest)
#include "tst_qml_rules.moc"
