#include "records/utils/commands_utils.h"

#include <utility>

QString getReadableCommandResultType(QStringView result) {
    static const std::pair<QStringView, QStringView> kTexts[] = {
        {u"Restore fuel supply: Success!", u"¡Restaurar el suministro de combustible: Éxito!"},
        {u"Already in the state of fuel supply cut off, the command is not running!",
         u"¡Ya en el estado de corte de suministro de combustible, el comando no se está "
         u"ejecutando!"},
        {u"Cut off fuel supply: Success!", u"¡Corte del suministro de combustible: Éxito!"},
        {u"The command is sent successfully, please wait for the terminal to respond!",
         u"¡El comando se envió con éxito, espere la respuesta del terminal!"},
        {u"Command failed, please try again!", u"¡El comando falló, por favor intente de nuevo!"},
        {u"Device is offline, the command is not sent!",
         u"¡El dispositivo está desconectado, el comando no se envía!"},
        {u"No response from device!", u"¡No hay respuesta del dispositivo!"},
    };
    for (const auto& [key, text] : kTexts) {
        if (key == result) return text.toString();
    }
    return QStringLiteral("Tipo desconocido");
}
