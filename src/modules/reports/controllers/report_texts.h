#pragma once

#include <QString>

#include "data/models/event_model.h"

// The number and look texts of the report screens.

// Metres shown in kilometres with `decimals` decimals: 12345.6 -> "12.35 km".
QString kilometresText(double metres, int decimals);
// A report speed, which the server gives in knots, in km/h with one decimal:
// 24.655 knots -> "45.7 km/h".
QString reportSpeedText(double knots);
// Litres with two decimals: "3.50 L".
QString litresText(double litres);
// The stop card's "Horas motor": the millisecond count in hours, two decimals (5,400,000 ->
// "1.50").
QString stopEngineHoursText(qint64 milliseconds);

// The event card's title: the Spanish event text; for "alarm", "Alarma - " and the event's
// "alarm" attribute (text as received, any other value as JSON, "desconocida" when missing).
QString eventTitle(const EventModel& event);
// The event card's colour (Material 500 shades) and icon by exact type.
QString eventColor(const QString& type);
QString eventIcon(const QString& type);
