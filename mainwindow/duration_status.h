#pragma once
// The status-bar text after a long command (loading a person, copying
// settings, building the page or the print image): "Duration: " and the
// seconds it took, in the Russian number format.

#include <QString>

QString DurationStatus(qint64 ms);
