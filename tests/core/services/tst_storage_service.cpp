#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <QDirIterator>
#include <QtTest>

#include "await.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "records/errors/app_exception.h"
#include "test_program.h"

namespace {

// With label "rw" in process 4242 this gives "velmo-test-rw-4242".
QString uniqueService(const char* what) {
    return QStringLiteral("velmo-test-%1-%2").arg(what).arg(QCoreApplication::applicationPid());
}

// Writes the raw keychain item behind a store, as another program (or a damaged one) could.
QCoro::Task<void> writeRaw(QString service, QString item, QString text) {
    // The parameters are taken by value because the coroutine suspends below, when references to
    // the caller's temporaries could already dangle.
    QKeychain::WritePasswordJob job(service);
    // The job lives in the coroutine frame, so it must not also delete itself once finished.
    job.setAutoDelete(false);
    job.setKey(item);
    job.setTextData(text);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Throwing makes a failed write stop the test here instead of letting it go on with nothing
    // planted.
    if (job.error()) throw AppException(job.errorString());
}

}  // namespace

// The real Secret Service of the test session (scripts/test starts a throwaway keyring).
class TestStorageService : public QObject {
    Q_OBJECT

private slots:
    void readWriteAndDeleteAll() {
        auto store = std::make_shared<SecureStore>(uniqueService("rw"));
        StorageService storage(store);
        QCOMPARE(await(storage.read("Cookie")), std::optional<QString>());
        await(storage.write("Cookie", "JSESSIONID=1"));
        await(storage.write("mapProvider", "OpenStreetMap"));
        // Replaces one key while another exists; the mapProvider check below shows that the
        // neighbour survives.
        await(storage.write("Cookie", "JSESSIONID=2"));
        QCOMPARE(await(storage.read("Cookie")), std::optional<QString>("JSESSIONID=2"));

        // A second handle on the same keychain item reads what the first one wrote.
        StorageService other(std::make_shared<SecureStore>(store->service()));
        QCOMPARE(await(other.read("mapProvider")), std::optional<QString>("OpenStreetMap"));

        await(storage.deleteAll());
        QCOMPARE(await(storage.read("Cookie")), std::optional<QString>());
        QCOMPARE(await(storage.read("mapProvider")), std::optional<QString>());
        // A new handle has no memory of the old values, so this catches a deletion that cleared
        // just the in-memory copy.
        StorageService fresh(std::make_shared<SecureStore>(store->service()));
        QCOMPARE(await(fresh.read("mapProvider")), std::optional<QString>());
    }

    void concurrentWritesAllLand() {
        auto store = std::make_shared<SecureStore>(uniqueService("concurrent"));
        StorageService storage(store);
        // Started together, they must not overwrite each other's entry.
        auto a = storage.write("Cookie", "c");
        auto b = storage.write("mapProvider", "CartoDB");
        auto c = storage.write("mapStyle", "dark");
        // Waiting starts once the three writes are under way; waiting after each call would run
        // them one by one and hide a lost update.
        QCoro::waitFor(std::move(a));
        QCoro::waitFor(std::move(b));
        QCoro::waitFor(std::move(c));
        StorageService fresh(std::make_shared<SecureStore>(store->service()));
        QCOMPARE(await(fresh.read("Cookie")), std::optional<QString>("c"));
        QCOMPARE(await(fresh.read("mapProvider")), std::optional<QString>("CartoDB"));
        QCOMPARE(await(fresh.read("mapStyle")), std::optional<QString>("dark"));
        await(storage.deleteAll());
    }

    void unreadableItemIsTreatedAsEmptyAndReplaced() {
        const QString service = uniqueService("corrupt");
        // The item key must be the one SecureStore reads, or the bad text would go unnoticed and
        // the warning expected below would not come.
        await(writeRaw(service, "store", "\x01 not json"));
        StorageService storage(std::make_shared<SecureStore>(service));
        // Must come before the read: Qt Test fails the test if the announced warning does not
        // appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ilegible"));
        QCOMPARE(await(storage.read("Cookie")), std::optional<QString>());
        await(storage.write("Cookie", "ok"));
        StorageService fresh(std::make_shared<SecureStore>(service));
        QCOMPARE(await(fresh.read("Cookie")), std::optional<QString>("ok"));
        await(storage.deleteAll());
    }

    void secretsAreNotOnDiskInTheClear() {
        const QString home = qEnvironmentVariable("VELMO_TEST_HOME", QDir::homePath());
        const QByteArray secret =
            "JSESSIONID=velmo-secret-" + QByteArray::number(QCoreApplication::applicationPid());
        auto store = std::make_shared<SecureStore>(uniqueService("clear"));
        StorageService storage(store);
        await(storage.write("Cookie", QString::fromLatin1(secret)));

        int files = 0;
        // Hidden is needed to enter dot directories, where desktop programs commonly keep their
        // data.
        QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // Unreadable files are skipped and not counted, so the check after the loop cannot
            // pass on names alone.
            if (!f.open(QIODevice::ReadOnly)) continue;
            ++files;
            QVERIFY2(!f.readAll().contains(secret), qPrintable(f.fileName()));
        }
        // Without this, an empty or wrong directory would let the test pass with nothing searched.
        QVERIFY2(files > 0, "the keyring keeps its files under the test HOME");
        await(storage.deleteAll());
    }
};

VELMO_TEST_GUILESS_MAIN(TestStorageService)
#include "tst_storage_service.moc"
