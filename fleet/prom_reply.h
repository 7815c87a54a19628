// SPDX-License-Identifier: MIT
// A reply of Prometheus's HTTP API to an instant query (/api/v1/query), read with Qt's JSON
// classes into an instant vector. Qt Core only: no window system.
#pragma once
#include <QByteArray>
#include <string>

#include "fleet/fleet_rows.h"

// "" with out filled, or why the reply is not an instant vector from Prometheus (said as a
// user is told it: not JSON, not Prometheus's answer, the error the server gave).
std::string ParseInstantVector(const QByteArray& body, PromVector& out);
