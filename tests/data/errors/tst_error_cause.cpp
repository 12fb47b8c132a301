#include <QtTest>
#include <stdexcept>

#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"
#include "data/errors/json_read_error.h"
#include "data/utils/json_readers.h"
#include "test_program.h"

// What a user reads about a failure is Spanish and names no path; what a library said goes to
// the console.
class TestErrorCause : public QObject {
    Q_OBJECT

private slots:
    void causesAreSpanishAndTheLibrarysWordsGoToTheConsole() {
        // The JSON library's own text ("[json.exception.parse_error.101] ...") stays out.
        try {
            json_read::parseText(std::string_view("{\"id\": "));
            QFAIL("malformed JSON was read");
        } catch (const JsonReadError& e) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Respuesta ilegible: .*invalid JSON"));
            QCOMPARE(errorCause(e), QStringLiteral("la respuesta del servidor no se pudo leer"));
        }
        // A reader's rule, in English, stays out too.
        const JsonReadError rule(QStringLiteral("id"), QStringLiteral("expected an integer"));
        QTest::ignoreMessage(QtWarningMsg, "Respuesta ilegible: id: expected an integer");
        QCOMPARE(errorText(rule),
                 QStringLiteral("Exception: la respuesta del servidor no se pudo leer"));

        // Velmo's own message is the cause; its detail (a keyring's text, a path) is not.
        const AppException own(QStringLiteral("Almacén seguro no disponible"),
                               QStringLiteral("No such interface /org/freedesktop/secrets"));
        QTest::ignoreMessage(
            QtWarningMsg,
            "Almacén seguro no disponible: No such interface /org/freedesktop/secrets");
        QCOMPARE(errorCause(own), QStringLiteral("Almacén seguro no disponible"));
        QCOMPARE(errorText(AppException(QStringLiteral("Credenciales inválidas"))),
                 QStringLiteral("Exception: Credenciales inválidas"));

        // Anything else says that something unexpected happened.
        QTest::ignoreMessage(QtWarningMsg, "Error inesperado: vector::_M_range_check");
        QCOMPARE(errorCause(std::out_of_range("vector::_M_range_check")),
                 QStringLiteral("se produjo un error inesperado"));
    }

    void fileErrorsHaveSpanishReasons_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("permissions")
            << int(QFileDevice::PermissionsError) << "no tienes permiso para escribir ahí";
        QTest::newRow("disk full")
            << int(QFileDevice::ResourceError) << "no queda espacio en el disco";
        QTest::newRow("open") << int(QFileDevice::OpenError) << "el archivo no se pudo abrir";
        QTest::newRow("write") << int(QFileDevice::WriteError) << "el archivo no se pudo escribir";
        QTest::newRow("other") << int(QFileDevice::UnspecifiedError)
                               << "el archivo no se pudo guardar";
    }
    void fileErrorsHaveSpanishReasons() {
        QFETCH(int, error);
        QFETCH(QString, cause);
        QTest::ignoreMessage(QtWarningMsg, "Error de archivo: Permission denied: /home/x/ruta.gpx");
        QCOMPARE(errorCause(QFileDevice::FileError(error),
                            QStringLiteral("Permission denied: /home/x/ruta.gpx")),
                 cause);
    }
};

VELMO_TEST_GUILESS_MAIN(TestErrorCause)
#include "tst_error_cause.moc"
