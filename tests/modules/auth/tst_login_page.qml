import QtQuick
import QtQuick.Controls
import QtTest
import Velmo.Ui
import Velmo.Auth
import Velmo.Home
import Velmo.Details
import Velmo.Maps
import Velmo.Testing

// The sign-in form: its texts, its validation on submit, Enter only in the password field,
// blanks trimmed, the busy state and the eye button.
TestCase {
    id: testCase
    name: "LoginPage"
    when: windowShown
    visible: true
    width: 480
    height: 900

    Component {
        id: fixtureComponent
        AuthScreenFixture {}
    }
    Component {
        id: pageComponent
        LoginPage {
            navigator: NavigatorProbe {}
            appName: "Flota Norte"
            serverAddress: "https://rastreo.ejemplo.com"
        }
    }

    property var fixture
    property var page

    function init() {
        fixture = createTemporaryObject(fixtureComponent, testCase)
        page = createTemporaryObject(pageComponent, testCase,
            { width: testCase.width, height: testCase.height, authController: fixture.controller })
        verify(page)
        fixture.controller.showPassword = false
    }

    // The page goes before the fixture that holds its controller.
    function cleanup() {
        page.destroy()
        wait(0)
    }

    function field(name) {
        const item = findChild(page, name)
        verify(item, name)
        return item
    }

    function signInRequests() {
        return fixture.requests.filter(r => r.startsWith("POST /api/session "))
    }

    function texts(item, out) {
        if (item.text !== undefined && item.text !== "") out.push(item.text)
        if (item.placeholderText !== undefined && item.placeholderText !== "") out.push(item.placeholderText)
        for (let i = 0; i < item.children.length; ++i) texts(item.children[i], out)
        return out
    }

    function test_shows_the_texts_of_the_screen() {
        const shown = texts(page, [])
        for (const text of ["Iniciar Sesión", "Flota Norte", "Bienvenido", "Inicia sesión con tu cuenta",
                            "Usuario", "Contraseña", "Iniciar sesión", "¿Olvidaste tu contraseña?",
                            "https://rastreo.ejemplo.com", "Cambiar servidor"])
            verify(shown.indexOf(text) >= 0, text + " in " + JSON.stringify(shown))
        verify(!field("emailError").visible)
        verify(!field("passwordError").visible)
    }

    function test_submit_validates_and_sends_trimmed_texts_data() {
        return [
            { tag: "both empty", email: "", password: "", emailError: "Ingrese su usuario",
              passwordError: "Ingrese su contraseña", body: null },
            { tag: "password empty", email: "ana@example.com", password: "", emailError: "",
              passwordError: "Ingrese su contraseña", body: null },
            { tag: "user empty", email: "", password: "clave", emailError: "Ingrese su usuario",
              passwordError: "", body: null },
            { tag: "blanks pass and go out empty", email: "   ", password: " \t ", emailError: "",
              passwordError: "", body: "email=&password=" },
            { tag: "surrounding blanks removed", email: "  ana@example.com ", password: " mi clave  ",
              emailError: "", passwordError: "", body: "email=ana%40example.com&password=mi+clave" },
        ]
    }
    function test_submit_validates_and_sends_trimmed_texts(data) {
        field("emailField").text = data.email
        field("passwordField").text = data.password
        mouseClick(field("loginButton"))

        compare(field("emailError").visible, data.emailError !== "")
        compare(field("emailError").text, data.emailError)
        compare(field("passwordError").visible, data.passwordError !== "")
        compare(field("passwordError").text, data.passwordError)
        if (data.body === null) {
            compare(fixture.toasts(), [])
            compare(signInRequests(), [])
            return
        }
        tryCompare(fixture.controller, "isLoading", false)
        compare(signInRequests(), ["POST /api/session " + data.body])
        compare(fixture.toasts(), ["Login: /api/session",
                                   "Error: Login fallido: Exception: Credenciales inválidas"])
        // The failed sign-in gives the form back with the texts as typed.
        verify(field("form").visible)
        compare(field("emailField").text, data.email)
        compare(field("passwordField").text, data.password)
    }

    function test_messages_change_only_on_submit() {
        mouseClick(field("loginButton"))
        compare(field("emailError").text, "Ingrese su usuario")
        field("emailField").text = "ana@example.com"
        compare(field("emailError").text, "Ingrese su usuario")
        field("passwordField").text = "clave"
        mouseClick(field("loginButton"))
        compare(field("emailError").text, "")
        verify(!field("emailError").visible)
        tryCompare(fixture.controller, "isLoading", false)
    }

    function test_enter_submits_only_in_the_password_field_data() {
        return [
            { tag: "return in user", field: "emailField", key: Qt.Key_Return, submits: false },
            { tag: "enter in user", field: "emailField", key: Qt.Key_Enter, submits: false },
            { tag: "return in password", field: "passwordField", key: Qt.Key_Return, submits: true },
            { tag: "enter in password", field: "passwordField", key: Qt.Key_Enter, submits: true },
        ]
    }
    function test_enter_submits_only_in_the_password_field(data) {
        field("emailField").text = " ana@example.com"
        field("passwordField").text = "clave "
        field(data.field).forceActiveFocus()
        verify(field(data.field).activeFocus)
        keyClick(data.key)
        if (!data.submits) {
            compare(signInRequests(), [])
            compare(fixture.toasts(), [])
            compare(fixture.controller.isLoading, false)
            return
        }
        tryCompare(fixture.controller, "isLoading", false)
        compare(signInRequests(), ["POST /api/session email=ana%40example.com&password=clave"])
    }

    function test_form_gives_way_to_the_progress_indicator_while_signing_in() {
        fixture.holdSignIn()
        field("emailField").text = "ana@example.com"
        field("passwordField").text = "clave"
        mouseClick(field("loginButton"))
        compare(fixture.controller.isLoading, true)
        verify(!field("form").visible)
        verify(field("busyIndicator").visible)
        tryCompare(fixture, "requests", ["POST /api/session email=ana%40example.com&password=clave"])
        fixture.releaseSignIn()
        tryCompare(fixture.controller, "isLoading", false)
        verify(field("form").visible)
        verify(!field("busyIndicator").visible)
        compare(field("emailField").text, "ana@example.com")
    }

    function test_eye_button_shows_the_password_and_the_choice_outlives_a_failed_sign_in() {
        const password = field("passwordField")
        compare(password.echoMode, TextInput.Password)
        mouseClick(field("showPasswordButton"))
        compare(fixture.controller.showPassword, true)
        compare(password.echoMode, TextInput.Normal)

        field("emailField").text = "ana@example.com"
        password.text = "clave"
        mouseClick(field("loginButton"))
        tryCompare(fixture.controller, "isLoading", false)
        compare(password.echoMode, TextInput.Normal)
        mouseClick(field("showPasswordButton"))
        compare(password.echoMode, TextInput.Password)
        compare(password.text, "clave")
    }
}
