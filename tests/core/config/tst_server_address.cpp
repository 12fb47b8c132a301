#include <QtTest>

#include "core/config/server_address.h"
#include "test_program.h"

// The address typed on the server screen: what is accepted, in which form it is kept, and
// what is refused with which reason.
class TestServerAddress : public QObject {
    Q_OBJECT

private slots:
    void check_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");       // empty: refused
        QTest::addColumn<QString>("errorPart");  // a part of the refusal

        QTest::newRow("https host") << "https://rastreo.ejemplo.com"
                                    << "https://rastreo.ejemplo.com"
                                    << "";
        QTest::newRow("trailing slash") << "https://rastreo.ejemplo.com/"
                                        << "https://rastreo.ejemplo.com"
                                        << "";
        QTest::newRow("blanks around") << "  http://10.0.0.5:8082  "
                                       << "http://10.0.0.5:8082"
                                       << "";
        QTest::newRow("path kept, slash dropped") << "https://ejemplo.com/rastreo/"
                                                  << "https://ejemplo.com/rastreo"
                                                  << "";
        QTest::newRow("scheme and host lower case") << "HTTPS://Rastreo.Ejemplo.COM/Api"
                                                    << "https://rastreo.ejemplo.com/Api"
                                                    << "";
        QTest::newRow("localhost and port") << "http://localhost:8082"
                                            << "http://localhost:8082"
                                            << "";
        QTest::newRow("ipv6 literal") << "http://[::1]:8082/"
                                      << "http://[::1]:8082"
                                      << "";
        QTest::newRow("ipv6 without port") << "https://[2001:db8::1]"
                                           << "https://[2001:db8::1]"
                                           << "";

        QTest::newRow("empty") << "   "
                               << ""
                               << "Escribe la dirección";
        QTest::newRow("no scheme") << "rastreo.ejemplo.com"
                                   << ""
                                   << "http:// o https://";
        QTest::newRow("other scheme") << "ftp://rastreo.ejemplo.com"
                                      << ""
                                      << "Solo se admiten";
        QTest::newRow("query") << "https://ejemplo.com/?a=1"
                               << ""
                               << "consulta";
        QTest::newRow("fragment") << "https://ejemplo.com#x"
                                  << ""
                                  << "fragmento";
        QTest::newRow("no host") << "https:///ruta"
                                 << ""
                                 << "Falta el nombre";
        QTest::newRow("bad host") << "https://rastreo_ejemplo.com"
                                  << ""
                                  << "no es un nombre";
        QTest::newRow("space inside") << "https://rastreo ejemplo.com"
                                      << ""
                                      << "espacios";
        QTest::newRow("user info") << "https://ana:clave@ejemplo.com"
                                   << ""
                                   << "usuario";
        QTest::newRow("port zero") << "http://ejemplo.com:0"
                                   << ""
                                   << "puerto";
        QTest::newRow("port too large") << "http://ejemplo.com:70000"
                                        << ""
                                        << "puerto";
        QTest::newRow("port not a number") << "http://ejemplo.com:80a"
                                           << ""
                                           << "puerto";
        QTest::newRow("empty port") << "http://ejemplo.com:"
                                    << ""
                                    << "Falta el número de puerto";
        QTest::newRow("ipv6 without brackets") << "http://::1:8082"
                                               << ""
                                               << "no es un nombre";
        QTest::newRow("ipv6 unclosed") << "http://[::1:8082"
                                       << ""
                                       << "corchete";
        QTest::newRow("not ipv6 in brackets") << "http://[ejemplo.com]"
                                              << ""
                                              << "IPv6";
    }

    void check() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, errorPart);
        const auto result = ServerAddress::check(typed);
        QCOMPARE(result.url, kept);
        QCOMPARE(result.ok(), kept.isEmpty() ? false : true);
        if (!errorPart.isEmpty())
            QVERIFY2(result.error.contains(errorPart), qPrintable(result.error));
    }
};

VELMO_TEST_GUILESS_MAIN(TestServerAddress)
#include "tst_server_address.moc"
