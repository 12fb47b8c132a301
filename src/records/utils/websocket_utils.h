#pragma once

#include <QString>

// The live channel's address for a server base URL: the first "https://" becomes "wss://",
// then the first "http://" becomes "ws://", every trailing "/" is removed and "/api/socket" is
// appended. An empty base gives "/api/socket".
QString toWebSocketUrl(const QString& baseUrl);
