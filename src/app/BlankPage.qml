import QtQuick

// The first page until there is a home screen.
Rectangle {
    objectName: "blankPage"
    color: "black"
}
