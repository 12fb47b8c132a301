import QtQuick
import QtQuick.Controls
import QtTest
import Velmo.Ui
import Velmo.Auth
import Velmo.Home
import Velmo.Details
import Velmo.Maps
import Velmo.Testing

// The account screen: who is signed in, the two password fields' checks before the change is
// sent, and sign-out.
TestCase {
    id: testCase
    name: "AccountPage"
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
        AccountPage {
            navigator: NavigatorProbe {}
        }
    }

    property var fixture
    property var page

    function init() {
        fixture = createTemporaryObject(fixtureComponent, testCase)
        fixture.checkSession()
        tryCompare(fixture.controller, "hasUser", true)
        fixture.controller.newPassword = ""
        fixture.controller.confirmPassword = ""
        page = createTemporaryObject(pageComponent, testCase,
            { width: testCase.width, height: testCase.height, authController: fixture.controller })
        verify(page)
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

    // Types as a user does, one key at a time.
    function typeInto(name, text) {
        const item = field(name)
        item.forceActiveFocus()
        for (const ch of text) keyClick(ch)
        compare(item.text, text)
    }

    function updates() {
        return fixture.requests.filter(r => r.startsWith("PUT "))
    }

    function texts(item, out) {
        if (item.text !== undefined && item.text !== "") out.push(item.text)
        if (item.placeholderText !== undefined && item.placeholderText !== "") out.push(item.placeholderText)
        for (let i = 0; i < item.children.length; ++i) texts(item.children[i], out)
        return out
    }

    function test_shows_the_user_and_the_texts_of_the_screen() {
        const shown = texts(page, [])
        for (const text of ["Cuenta", "Ana López", "ana@example.com", "Cerrar Sesión", "Cambiar contraseña",
                            "Nueva contraseña", "Confirmar nueva contraseña", "Actualizar contraseña"])
            verify(shown.indexOf(text) >= 0, text + " in " + JSON.stringify(shown))
        compare(field("newPasswordField").echoMode, TextInput.Password)
        compare(field("confirmPasswordField").echoMode, TextInput.Password)
    }

    function test_fields_are_checked_before_anything_is_sent_data() {
        return [
            { tag: "both empty", next: "", confirm: "", toast: "Error: Todos los campos son obligatorios" },
            { tag: "new empty", next: "", confirm: "clave-1", toast: "Error: Todos los campos son obligatorios" },
            { tag: "confirmation empty", next: "clave-1", confirm: "", toast: "Error: Todos los campos son obligatorios" },
            { tag: "blanks only", next: "   ", confirm: "clave-1", toast: "Error: Todos los campos son obligatorios" },
            { tag: "different", next: "clave-1", confirm: "clave-2", toast: "Error: Las contraseñas no coinciden" },
            { tag: "different case", next: "Clave", confirm: "clave", toast: "Error: Las contraseñas no coinciden" },
        ]
    }
    function test_fields_are_checked_before_anything_is_sent(data) {
        field("newPasswordField").text = data.next
        field("confirmPasswordField").text = data.confirm
        mouseClick(field("updatePasswordButton"))
        compare(fixture.toasts(), [data.toast])
        compare(fixture.controller.isLoading, false)
        compare(updates(), [])
        // The typed texts stay for another try.
        compare(fixture.controller.newPassword, data.next)
        compare(fixture.controller.confirmPassword, data.confirm)
    }

    function test_equal_texts_with_different_blanks_send_the_trimmed_password() {
        typeInto("newPasswordField", "  nueva clave ")
        typeInto("confirmPasswordField", "nueva clave   ")
        mouseClick(field("updatePasswordButton"))
        tryCompare(fixture.controller, "isLoading", false)
        const sent = updates()
        compare(sent.length, 1)
        verify(sent[0].startsWith("PUT /api/users/7 "), sent[0])
        compare(JSON.parse(sent[0].substring("PUT /api/users/7 ".length)).password, "nueva clave")
        compare(fixture.toasts(), ["Éxito: Contraseña actualizada correctamente"])
        compare(field("newPasswordField").text, "")
        compare(field("confirmPasswordField").text, "")
    }

    function test_each_press_starts_an_update() {
        field("newPasswordField").text = "otra"
        field("confirmPasswordField").text = "otra"
        mouseClick(field("updatePasswordButton"))
        mouseClick(field("updatePasswordButton"))
        tryCompare(fixture.controller, "isLoading", false)
        tryVerify(() => updates().length === 2, 5000, JSON.stringify(fixture.requests))
    }

    function test_sign_out_leaves_only_the_login_route() {
        compare(fixture.controller.loggedIn, true)
        mouseClick(field("logoutButton"))
        tryCompare(fixture, "route", "/login")
        compare(fixture.controller.loggedIn, false)
        tryCompare(fixture.controller, "isLoading", false)
        compare(fixture.toasts(), [])
    }
}
