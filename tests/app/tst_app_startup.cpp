#include <QProcess>
#include <QtTest>

// Runs the real program from a copy beside its own assets directory, as it is installed.
class TestAppStartup : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString program_;

    struct Run {
        int exitCode;
        QString stderrText;
    };
    Run run(const QProcessEnvironment& extra = {}) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMO_EXIT_AFTER_FIRST_FRAME", "1");
        env.insert(extra);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QDir::tempPath());
        p.start(program_, {});
        if (!p.waitForFinished(60000)) {
            p.kill();
            return {-1, "did not finish"};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardError())};
    }
    void writeEnv(const QByteArray& content) {
        QFile f(dir_.filePath("assets/.env"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        program_ = dir_.filePath("velmo");
        QVERIFY(QFile::copy(VELMO_APP_BINARY, program_));
        QVERIFY(QDir(dir_.path()).mkpath("assets"));
    }

    void withoutConfigurationItStopsWithAMessage() {
        QFile::remove(dir_.filePath("assets/.env"));
        const auto result = run();
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.stderrText.contains("not found"), qPrintable(result.stderrText));
    }

    void anEmptyConfigurationStopsLikeAMissingOne() {
        writeEnv("# nothing here\n");
        const auto result = run();
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.stderrText.contains("empty"), qPrintable(result.stderrText));
    }

    void withAConfigurationItReachesItsFirstFrame() {
        writeEnv("API_URL=http://127.0.0.1:1\nAPP_NAME=Velmo\n");
        const auto result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
    }
};

QTEST_GUILESS_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
