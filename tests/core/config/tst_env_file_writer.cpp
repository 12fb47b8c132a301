#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/config/app_config.h"
#include "core/config/env_file_writer.h"
#include "data/errors/app_exception.h"
#include "test_program.h"

// Writing the server's address into the user's .env: the other lines stay, the file is the
// user's alone, and a place that cannot be written is reported without touching anything.
class TestEnvFileWriter : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    static QByteArray read(const QString& path) {
        QFile f(path);
        // The marker keeps a file that cannot be opened from looking like an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void write(const QString& path, const QByteArray& text) {
        QFile f(path);
        // A failed check here records the failure but returns only from this helper, so the
        // calling test carries on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void theKeyIsReplacedAndEveryOtherLineKept() {
        const QString path = dir_.filePath("kept/.env");
        QVERIFY(QDir().mkpath(dir_.filePath("kept")));
        write(path,
              "# Velmo\nAPP_NAME=\"Flota Norte\"\nexport API_URL=http://viejo:1\n\n"
              "MAPBOX_ACCESS_TOKEN=pk.abc # token\nAPI_URL=http://otro:2\n");
        // API_URL is there twice. The new value takes the place of the first, which loses its
        // export prefix, and the later one is removed; left in, it would win when the file is
        // read, as the last assignment counts.
        EnvFileWriter::setValue(path, "API_URL", "https://rastreo.ejemplo.com");
        QCOMPARE(read(path),
                 QByteArray("# Velmo\nAPP_NAME=\"Flota Norte\"\nAPI_URL=https://rastreo.ejemplo.com"
                            "\n\nMAPBOX_ACCESS_TOKEN=pk.abc # token\n"));
        // The mask keeps the owner, group and other bits and leaves out Qt's separate bits for the
        // current user, which would spoil the comparison.
        QCOMPARE(QFile::permissions(path) & 0x7077, kOwnerOnly);
    }

    void aNewFileIsMadePrivateInAPrivateFolder() {
        const QString path = dir_.filePath("new/velmo/.env");
        // Neither new nor new/velmo exists yet, so both have to be made on the way to the file.
        EnvFileWriter::setValue(path, "API_URL", "http://[::1]:8082");
        QCOMPARE(read(path), QByteArray("API_URL=http://[::1]:8082\n"));
        QCOMPARE(QFile::permissions(path) & 0x7077, kOwnerOnly);
        // A folder also needs the execute bit, or its owner could not reach the files inside.
        QCOMPARE(QFile::permissions(dir_.filePath("new/velmo")) & 0x7077,
                 kOwnerOnly | QFileDevice::ExeOwner);
    }

    void aNewFileStartsFromTheFileTheConfigurationCameFrom() {
        const QString seed = dir_.filePath("assets.env");
        write(seed, "APP_NAME=Velmo\nAPI_URL=nada\n");
        const QString path = dir_.filePath("seeded/.env");
        // The target does not exist, so its other lines come from the seed. Only the copy gets the
        // new address; the seed must stay as it was.
        EnvFileWriter::setValue(path, "API_URL", "https://a.ejemplo.com", seed);
        QCOMPARE(read(path), QByteArray("APP_NAME=Velmo\nAPI_URL=https://a.ejemplo.com\n"));
        QCOMPARE(read(seed), QByteArray("APP_NAME=Velmo\nAPI_URL=nada\n"));
    }

    void valuesReadBackAsWritten() {
        const QString path = dir_.filePath("quoted/.env");
        // Spaces, a hash, quotes, a backslash and a line break would each be cut or misread if
        // written bare, so this value survives only if it is quoted and escaped the way the parser
        // expects.
        const QString odd = "dos palabras # \"comillas\" \\ y\nlínea";
        EnvFileWriter::setValue(path, "APP_NAME", odd);
        // A second write to the same file, which must carry the quoted line over unharmed.
        EnvFileWriter::setValue(path, "API_URL", "https://ejemplo.com/ruta");
        const AppConfig config = AppConfig::load(path);
        QCOMPARE(config.value("APP_NAME", ""), odd);
        QCOMPARE(config.value("API_URL", ""), QString("https://ejemplo.com/ruta"));
    }

    void anUnwritableFolderIsReportedAndNothingChanges() {
        // Root passes over permission bits, so the failure could not be provoked.
        if (::geteuid() == 0) QSKIP("root writes into any folder");
        const QString folder = dir_.filePath("locked");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/.env";
        write(path, "API_URL=http://viejo:1\n");
        // The file itself stays writable by its owner; only creating, renaming or removing entries
        // in the folder is barred. The error must therefore come from the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        try {
            EnvFileWriter::setValue(path, "API_URL", "https://nuevo.ejemplo.com");
            QFAIL("an unwritable folder was written");
        } catch (const AppException& e) {
            QVERIFY2(e.message().contains("No hay permiso para escribir en la carpeta"),
                     qPrintable(e.message()));
        }
        // Write permission is given back so that the temporary folder can be removed at the end.
        QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
        QCOMPARE(read(path), QByteArray("API_URL=http://viejo:1\n"));
    }

    void aFolderThatCannotBeMadeIsReported() {
        // A plain file where the folder should be: no user, root included, can make it.
        const QString blocker = dir_.filePath("blocker");
        write(blocker, "not a folder\n");
        try {
            EnvFileWriter::setValue(blocker + "/velmo/.env", "API_URL", "https://x.ejemplo.com");
            QFAIL("a folder under a file was made");
        } catch (const AppException& e) {
            // The screen's text names no path; the console's detail does.
            QCOMPARE(e.message(), QString("No se pudo crear la carpeta de configuración"));
            QVERIFY2(e.detail().startsWith(blocker), qPrintable(e.detail()));
        }
        QCOMPARE(read(blocker), QByteArray("not a folder\n"));
    }

    void anUnreadableFileIsNotReplaced() {
        if (::geteuid() == 0) QSKIP("root reads any file");
        const QString path = dir_.filePath("unreadable.env");
        write(path, "APP_NAME=Velmo\n");
        // Writable but not readable: the old lines cannot be carried over, so going ahead would
        // lose APP_NAME.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QVERIFY_THROWS_EXCEPTION(AppException,
                                 EnvFileWriter::setValue(path, "API_URL", "https://x.ejemplo.com"));
        // Reading has to be allowed again first, or the helper would return its marker instead of
        // the content.
        QFile::setPermissions(path, kOwnerOnly);
        QCOMPARE(read(path), QByteArray("APP_NAME=Velmo\n"));
    }

    void aFolderInPlaceOfTheFileIsReported() {
        const QString path = dir_.filePath("folder.env");
        QVERIFY(QDir().mkpath(path));
        try {
            EnvFileWriter::setValue(path, "API_URL", "https://x.ejemplo.com");
            QFAIL("a folder was taken for the file");
        } catch (const AppException& e) {
            QVERIFY2(e.message().contains("hay una carpeta"), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(dir_.path()), qPrintable(e.message()));
        }
    }
};

VELMO_TEST_GUILESS_MAIN(TestEnvFileWriter)
#include "tst_env_file_writer.moc"
