// Every stroke icon the views name is bundled: a name missing from assets/icons.txt draws
// nothing, silently. The QML sources are read as they are in the tree, so a new view is checked
// without being listed here.
#include "TestMain.h"

#include "presentation/views/IconItem.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// `line` is counted from 1 and is where the assignment starts, so a missing icon can be reported
// as path and line.
struct IconUse {
    QString name;
    int line = 0;
};

// The icon names a QML text gives: string literals assigned to `name` inside an `Icon { }`, or
// to a property called `icon` anywhere (the app's convention for "this takes an icon name",
// GlassCircleButton and the title bar's buttons). Both branches of a conditional count.
QList<IconUse> iconNamesIn(const QString& qml) {
    // A single forward pass, not a QML parser: it tracks just enough (braces, strings, comments,
    // statement starts) to know which element an assignment belongs to. Names come back in source
    // order and duplicates are kept.
    QList<IconUse> uses;
    QStringList elements;  // innermost last; "" for a brace that opens no element
    QString lastWord;      // the word before the next brace
    int line = 1;
    // The anchor applies to the slice cut at the current position, so the key must begin the
    // statement: `objectName:` does not match, while `property string icon:` does through the
    // optional prefix.
    static const QRegularExpression assignment(QStringLiteral("^(?:property\\s+\\w+\\s+)?(name|icon)\\s*:"));
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\\\]*)\""));
    const int n = int(qml.size());
    bool statementStart = true;
    // The loop header has no increment, so each branch has to move `i` forward itself before it
    // continues.
    for (int i = 0; i < n;) {
        const QChar c = qml[i];
        if (c == u'\n') {
            ++line;
            statementStart = true;
            ++i;
            continue;
        }
        if (qml.mid(i, 2) == u"//") {
            // Stops on the newline rather than after it, so the branch above still counts the line
            // and opens a new statement.
            i = qml.indexOf(u'\n', i);
            if (i < 0)
                break;
            continue;
        }
        if (qml.mid(i, 2) == u"/*") {
            const int end = qml.indexOf(QStringLiteral("*/"), i + 2);
            // The comment is jumped over in one step, so its newlines are added here or later line
            // numbers would be too low. An unclosed comment runs to the end of the text.
            line += int(qml.mid(i, (end < 0 ? n : end) - i).count(u'\n'));
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (statementStart) {
            const QRegularExpressionMatch m = assignment.match(qml.mid(i, 120));
            if (m.hasMatch()) {
                const bool isIcon = m.captured(1) == u"icon";
                const bool inIconElement = !elements.isEmpty() && elements.last() == u"Icon";
                int end = i + int(m.capturedLength());
                // The value ends at a newline, `;` or `}`, which keeps `size: 30` out of `name:
                // "crown"; size: 30`. Each literal in that stretch is taken, so `max ? "copy" :
                // "square"` gives two names.
                while (end < n && qml[end] != u'\n' && qml[end] != u';' && qml[end] != u'}')
                    ++end;
                if (isIcon || inIconElement) {
                    auto it = literal.globalMatch(qml.mid(i + m.capturedLength(), end - i - m.capturedLength()));
                    while (it.hasNext()) {
                        const QString name = it.next().captured(1);
                        if (!name.isEmpty())
                            uses << IconUse{name, line};
                    }
                }
                // Resumes on the terminator itself, not past it, so the main loop still pops the
                // element on `}` or counts the line on a newline.
                i = end;
                statementStart = false;
                continue;
            }
        }
        statementStart = false;
        // Strings outside icon assignments are skipped whole, because a brace or slash inside one
        // would upset the element stack or look like a comment. A backslash skips the character
        // after it, so an escaped quote does not end the string.
        if (c == u'"' || c == u'\'') {
            int j = i + 1;
            while (j < n && qml[j] != c) {
                j += qml[j] == u'\\' ? 2 : 1;
            }
            i = j + 1;
            lastWord.clear();
            continue;
        }
        if (c == u'{') {
            // Each brace pushes an entry, even a nameless one, so that pushes and pops stay
            // paired. An upper-case word counts as an element and loses its qualifier: `Kit.Icon
            // {` pushes "Icon", while `Behavior on x {` pushes "" because the last word is `x`.
            elements << (!lastWord.isEmpty() && lastWord[0].isUpper() ? lastWord.section(u'.', -1) : QString());
            lastWord.clear();
            statementStart = true;
            ++i;
            continue;
        }
        if (c == u'}') {
            if (!elements.isEmpty())
                elements.removeLast();
            lastWord.clear();
            ++i;
            continue;
        }
        if (c == u';') {
            statementStart = true;
            lastWord.clear();
            ++i;
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_' || c == u'.') {
            int j = i;
            while (j < n && (qml[j].isLetterOrNumber() || qml[j] == u'_' || qml[j] == u'.'))
                ++j;
            lastWord = qml.mid(i, j - i);
            i = j;
            continue;
        }
        // Other punctuation breaks the link between a word and a later brace: in `function f() {`
        // the parentheses clear `f`, so the brace is nameless.
        lastWord.clear();
        ++i;
    }
    return uses;
}

}  // namespace

class TestIconNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsIconNamesFromQml_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("icon element") << QStringLiteral("Icon {\n  size: 18\n  name: \"film\"\n}") << QStringList{"film"};
        QTest::newRow("one line") << QStringLiteral("Icon { anchors.centerIn: parent; name: \"crown\"; size: 30 }")
                                  << QStringList{"crown"};
        QTest::newRow("conditional") << QStringLiteral("Btn { icon: max ? \"copy\" : \"square\" }")
                                     << QStringList{"copy", "square"};
        QTest::newRow("default of a declared property") << QStringLiteral("Item { property string icon: \"x\" }")
                                                        << QStringList{"x"};
        QTest::newRow("name of something else") << QStringLiteral("State { name: \"in\" }\nItem { objectName: \"film\" }")
                                                << QStringList{};
        QTest::newRow("forwarded, not a literal") << QStringLiteral("Icon { name: button.icon }") << QStringList{};
        // The stack grows to Icon, "", NumberAnimation and shrinks back to Icon, so the `name` on
        // the next line is again the icon's own.
        QTest::newRow("inside a child of an icon") << QStringLiteral("Icon {\n  Behavior on x { NumberAnimation { } }\n  name: \"play\"\n}")
                                                   << QStringList{"play"};
        QTest::newRow("commented out") << QStringLiteral("Icon { // name: \"gone\"\n  /* icon: \"gone\" */ }")
                                       << QStringList{};
    }

    void readsIconNamesFromQml() {
        QFETCH(QString, qml);
        QFETCH(QStringList, names);
        QStringList found;
        for (const IconUse& use : iconNamesIn(qml))
            found << use.name;
        QCOMPARE(found, names);
    }

    void everyIconNamedInTheViewsIsBundled() {
        const QString root = QStringLiteral(KAVRO_SOURCE_DIR "/src");
        QDirIterator files(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList missing;
        QSet<QString> seen;
        int qmlFiles = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++qmlFiles;
            for (const IconUse& use : iconNamesIn(QString::fromUtf8(file.readAll()))) {
                seen << use.name;
                // The resource must exist and also yield SVG text through IconItem. The path is
                // cut after the root and its slash to keep the message short.
                if (!QFile::exists(QStringLiteral(":/Kavro/icons/%1.svg").arg(use.name)) ||
                    kavro::IconItem::iconSvg(use.name).isEmpty())
                    missing << QStringLiteral("%1:%2 \"%3\"").arg(path.mid(root.size() + 1)).arg(use.line).arg(use.name);
            }
        }
        // A wrong source root would find no files and let the test pass without checking anything.
        QVERIFY(qmlFiles > 0);
        // The scan does see the names the window frame and the logo use.
        for (const char* known : {"minus", "copy", "square", "x", "play"})
            QVERIFY2(seen.contains(QLatin1String(known)), known);
        // Failures are gathered first and checked once here, so one run lists every missing icon.
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in assets/icons.txt: ") + missing.join(u", ")));
    }
};

KAVRO_TEST_MAIN(TestIconNames)
#include "tst_icon_names.moc"
