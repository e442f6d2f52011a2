import QtQuick

// Every text on screen. Service and user data (titles, synopses, names, typed queries) are
// shown as written: plain Text would treat "<b>" or "<img src=…>" in them as markup and fetch
// pictures behind the image loader's back.
Text {
    textFormat: Text.PlainText
    color: "white"
}
