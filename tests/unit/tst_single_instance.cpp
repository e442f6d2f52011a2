#include "TestMain.h"

#include "platform/SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kavro;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("instance")); }

private Q_SLOTS:
    void secondStartRaisesTheFirst() {
        SingleInstance first(path());
        QVERIFY(first.claim());
        QVERIFY(QFileInfo(path()).exists());
        // Only this user may open it.
        QCOMPARE(QFileInfo(path()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup |
                                                    QFile::WriteGroup),
                 QFile::Permissions());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        {
            SingleInstance second(path());
            QVERIFY(!second.claim());
        }
        QTRY_COMPARE(raised.count(), 1);
        {
            SingleInstance third(path());
            QVERIFY(!third.claim());
        }
        QTRY_COMPARE(raised.count(), 2);
    }

    // A socket left by a run that crashed answers nobody: the next start takes its place.
    void leftoverSocketIsTakenOver() {
        {
            QFile stale(path());
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        SingleInstance next(path());
        QVERIFY(next.claim());
        SingleInstance after(path());
        QVERIFY(!after.claim());
    }

    void closedInstanceFreesThePlace() {
        {
            SingleInstance gone(path());
            QVERIFY(gone.claim());
        }
        SingleInstance next(path());
        QVERIFY(next.claim());
    }

    // Whatever a peer sends, only the whole request raises, and not before its end of line
    // arrives; then the instance hangs up.
    void peerMessages_data() {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("raises");
        QTest::newRow("request") << QByteArrayList{"raise\n"} << true;
        QTest::newRow("request in pieces") << QByteArrayList{"ra", "ise", "\n"} << true;
        QTest::newRow("other word") << QByteArrayList{"quit!\n"} << false;
        QTest::newRow("long text") << QByteArrayList{QByteArray(4096, 'x') + "raise\n"} << false;
        QTest::newRow("request and more") << QByteArrayList{"raise\nraise\n"} << false;
        // Acted on before its end of line, the first piece would raise.
        QTest::newRow("request word, then more") << QByteArrayList{"raise", "x\n"} << false;
    }
    void peerMessages() {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, raises);
        SingleInstance instance(path());
        QVERIFY(instance.claim());
        QSignalSpy raised(&instance, &SingleInstance::raiseRequested);
        QLocalSocket peer;
        peer.connectToServer(path());
        QVERIFY(peer.waitForConnected(2000));
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            peer.write(pieces[i]);
            QVERIFY(peer.waitForBytesWritten(2000));
            // The piece is read before the next one is sent.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCOMPARE(raised.count(), 0);
        }
        peer.write(pieces.last());
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(raised.count(), raises ? 1 : 0);
    }

    void defaultPathIsTheUsersOwn() {
        const QString p = SingleInstance::defaultSocketPath();
        QVERIFY(p.contains(QStringLiteral("kavro-instance")));
        QVERIFY(QFileInfo(p).isAbsolute());
    }
};

KAVRO_TEST_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
