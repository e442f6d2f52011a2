#include "TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// Coroutine shapes that go wrong here (see docs/architecture.md); checked on the sources so a
// slip fails here and not only under the sanitizers.
class CoroutineShapesTest : public QObject {
    Q_OBJECT

    struct Shape {
        const char* name;
        const char* pattern;
    };
    static constexpr Shape kShapes[] = {
        // The awaited frame leaks.
        {"if (co_await ...)", "\\bif\\s*\\(\\s*!?\\s*\\(?\\s*co_await\\b"},
        // Temporaries with a destructor inside the co_await expression are destroyed twice.
        {"co_await Awaiter{...}", "\\bco_await\\s+[A-Za-z_][\\w:<>]*\\s*\\{"},
        {"?: inside co_await", "\\bco_await\\b[^;]*[^?\\s]\\s*\\?\\s[^;]*\\s:\\s"},
        {"capturing lambda inside co_await", "\\bco_await\\b[^;]*\\[\\s*(?!this\\s*\\])[^\\]&\\s][^\\]]*\\]\\s*\\("},
        // Not a compiler fault: a signal emitted twice before the event loop runs resumes the
        // waiter twice, the second time into a frame that may be gone. NextSignal instead.
        {"qCoro(sender, &signal)", "\\bqCoro\\s*\\([^;()]*,\\s*&[\\w:]+\\s*\\)"},
    };

    static QRegularExpression expression(const Shape& shape) {
        return QRegularExpression(QString::fromLatin1(shape.pattern));
    }

private Q_SLOTS:
    // Each rule recognises its shape and leaves the safe spellings alone.
    void rulesTellTheShapes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("shape");  // index into kShapes, -1: none
        QTest::newRow("if co_await") << "if (co_await present(id))" << 0;
        QTest::newRow("if not co_await") << "if (!(co_await deleteProfile(id)))" << 0;
        QTest::newRow("braced awaiter") << "co_return co_await ReplyAwaiter{pending};" << 1;
        QTest::newRow("conditional argument") << "co_await fetch(kids ? a : b, true);" << 2;
        QTest::newRow("lambda by value") << "co_await list.remove(p, [id](const M& i) { return i.id == id; });" << 3;
        QTest::newRow("init capture") << "co_await list.put(p, it, [id = it.id](const M& i) {" << 3;
        QTest::newRow("named value") << "const bool ok = co_await present(id);" << -1;
        QTest::newRow("named awaiter") << "co_return co_await reply;" << -1;
        QTest::newRow("lambda by reference") << "co_await list.remove(p, [&](const M& i) { return true; });" << -1;
        QTest::newRow("this capture") << "co_await run([this]() { go(); });" << -1;
        QTest::newRow("index") << "co_await send(names[0]);" << -1;
        QTest::newRow("scope") << "co_await api::fetch(x);" << -1;
        QTest::newRow("signal through qCoro") << "co_await qCoro(job, &QKeychain::Job::finished);" << 4;
        QTest::newRow("named signal waiter") << "NextSignal closed(this, &Navigator::pageClosed);" << -1;
        QTest::newRow("qCoro on a reply") << "co_await qCoro(reply);" << -1;
    }

    void rulesTellTheShapes() {
        QFETCH(QString, code);
        QFETCH(int, shape);
        for (int i = 0; i < int(std::size(kShapes)); ++i)
            QVERIFY2(expression(kShapes[i]).match(code).hasMatch() == (i == shape), kShapes[i].name);
    }

    void sourcesAvoidTheShapes() {
        QStringList offenders;
        QDirIterator it(QStringLiteral(KAVRO_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Comments name the shapes to explain them; blanking keeps line numbers.
            QString text = QString::fromUtf8(f.readAll());
            static const QRegularExpression comment(QStringLiteral("(^|\\s)//[^\\n]*"),
                                                    QRegularExpression::MultilineOption);
            text.replace(comment, QStringLiteral("\\1"));
            for (const Shape& shape : kShapes) {
                const QRegularExpressionMatch m = expression(shape).match(text);
                if (m.hasMatch())
                    offenders << QStringLiteral("%1:%2: %3")
                                     .arg(path)
                                     .arg(text.left(m.capturedStart()).count(u'\n') + 1)
                                     .arg(QLatin1String(shape.name));
            }
        }
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u'\n')));
    }
};

KAVRO_TEST_MAIN(CoroutineShapesTest)
#include "tst_coroutine_shapes.moc"
