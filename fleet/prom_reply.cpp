// SPDX-License-Identifier: MIT
#include "fleet/prom_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/codepage.h"

namespace {

// A value as the API writes it: a string ("1.5", "NaN", "+Inf").
bool Number(const QJsonValue& v, double& out) {
    if (v.isDouble()) {
        out = v.toDouble();
        return true;
    }
    bool ok = false;
    const QString s = v.toString();
    if (s == "+Inf" || s == "-Inf" || s == "NaN")
        return false; // no figure a row can show
    out = s.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

std::string ParseInstantVector(const QByteArray& body, PromVector& out) {
    out = {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return "the reply is not JSON: not a Prometheus server";
    const QJsonObject root = doc.object();
    const QString status = root.value("status").toString();
    if (status == "error") {
        // The server's own words, made safe to show.
        const std::string why = root.value("error").toString().left(200).toStdString();
        return "Prometheus refused the query: " + VisibleUtf8(why);
    }
    const QJsonObject data = root.value("data").toObject();
    if (status != "success" || !data.value("result").isArray())
        return "the reply is not Prometheus's answer to a query";
    if (data.value("resultType").toString() != "vector")
        return "Prometheus answered with something other than an instant vector";
    const QJsonArray result = data.value("result").toArray();
    out.samples.reserve(size_t(result.size()));
    bool timed = false;
    for (const QJsonValue& item : result) {
        const QJsonObject o = item.toObject();
        const QJsonArray value = o.value("value").toArray();
        double time = 0, v = 0;
        if (value.size() != 2 || !Number(value.at(0), time) || !Number(value.at(1), v))
            continue;
        if (!timed) {
            out.time = time;
            timed = true;
        }
        PromSample s;
        const QJsonObject metric = o.value("metric").toObject();
        for (auto it = metric.begin(); it != metric.end(); ++it)
            s.labels.emplace(it.key().toStdString(), it.value().toString().toStdString());
        s.value = v;
        out.samples.push_back(std::move(s));
    }
    return "";
}
