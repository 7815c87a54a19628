// SPDX-License-Identifier: MIT
#include "fleet/prom_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "fleet/prom_reply.h"
#include "platform/codepage.h"

QUrl ServerUrl(const std::string& text, std::string& error) {
    if (text.empty()) {
        error = "no Prometheus server is set (KORVANE_PROMETHEUS_URL, or Server of "
                "[KorvaneFleet] in korvane.ini)";
        return {};
    }
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty() ||
        url.hasQuery() || url.hasFragment()) {
        error = "the Prometheus server's address is not an http:// or https:// URL: " +
                VisibleUtf8(text.substr(0, 200));
        return {};
    }
    return url;
}

std::string ShownUrl(const QUrl& url) {
    return VisibleUtf8(url.toDisplayString(QUrl::RemoveUserInfo).toStdString());
}

// One refresh, on the client's worker: the three queries one after the other under the
// request's deadline, in an event loop of the worker's thread that ends with the refresh.
class PromFetcher : public QObject {
  public:
    PromFetcher(PromBounds bounds, const QUrl& server) : bounds_(bounds), server_(server) {}

    FleetResult Run(const WorkToken& token) {
        manager_ = new QNetworkAccessManager(this);
        manager_->setAutoDeleteReplies(true);
        deadline_ = new QTimer(this);
        deadline_->setSingleShot(true);
        connect(deadline_, &QTimer::timeout, this, [this] {
            Fail("Prometheus did not answer within " + std::to_string(bounds_.deadlineMs / 1000) +
                 " s");
        });
        busy_ = true;
        clock_.start();
        deadline_->start(token.RemainingMs());
        Ask(QueryFigures);
        if (busy_)
            loop_.exec();
        return std::move(result_);
    }

    // From the worker's own thread: the refresh ends now, unanswered.
    void Abort() { Fail("the refresh was cancelled"); }

  private:
    void Ask(int query) {
        query_ = query;
        QUrl url = server_;
        QString path = url.path();
        while (path.endsWith('/'))
            path.chop(1);
        url.setPath(path + "/api/v1/query");
        // Every byte but the unreserved ones encoded: a '+' left bare reads as a blank.
        url.setQuery("query=" + QString::fromLatin1(QUrl::toPercentEncoding(
                                    QString::fromLatin1(FleetQueryText(FleetQuery(query))))),
                     QUrl::StrictMode);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(bounds_.redirects);
        request.setRawHeader("Accept", "application/json");
        body_.clear();
        reply_ = manager_->get(request);
        connect(reply_, &QNetworkReply::readyRead, this, [this] { Read(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { Finished(); });
    }

    void Read() {
        if (!reply_)
            return;
        const QByteArray chunk = reply_->read(bounds_.replyCap - body_.size() + 1);
        body_ += chunk;
        if (body_.size() > bounds_.replyCap)
            Fail("Prometheus's reply is larger than " + std::to_string(bounds_.replyCap >> 20) +
                 " MB");
    }

    void Finished() {
        if (!reply_)
            return; // dropped: the deadline or the cap ended it
        QNetworkReply* reply = reply_;
        Read();
        if (!reply_)
            return;
        reply_ = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::TooManyRedirectsError ||
            reply->error() == QNetworkReply::InsecureRedirectError)
            return Fail("the server redirects more than " + std::to_string(bounds_.redirects) +
                        " times, or to a less safe address");
        // Prometheus answers a refused query with 400 or 422 and a JSON reason: read it.
        if (reply->error() != QNetworkReply::NoError && status != 400 && status != 422 &&
            status != 503) {
            if (status != 0)
                return Fail("the server answered HTTP " + std::to_string(status) +
                            ": not a Prometheus server");
            // Qt's text may name the address: never with its password.
            QString why = reply->errorString();
            if (!server_.password().isEmpty())
                why.replace(server_.password(), "***");
            return Fail("Prometheus cannot be reached: " + VisibleUtf8(why.toStdString()));
        }
        PromVector vector;
        std::string error = ParseInstantVector(body_, vector);
        if (!error.empty())
            return Fail(error);
        result_.answer.vectors[query_] = std::move(vector);
        if (query_ + 1 < FleetQueryCount)
            return Ask(query_ + 1);
        result_.ok = true;
        Done();
    }

    void Fail(const std::string& why) {
        if (!busy_)
            return;
        if (QNetworkReply* r = reply_) {
            reply_ = nullptr;
            r->abort();
        }
        result_.ok = false;
        result_.error = why;
        Done();
    }

    void Done() {
        deadline_->stop();
        result_.seconds = double(clock_.nsecsElapsed()) / 1e9;
        busy_ = false;
        loop_.quit();
    }

    PromBounds bounds_;
    QUrl server_;
    QEventLoop loop_;
    QNetworkAccessManager* manager_ = nullptr;
    QTimer* deadline_ = nullptr;
    bool busy_ = false;
    int query_ = 0;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    FleetResult result_;
    QElapsedTimer clock_;
};

PromClient::PromClient(GuiPoster post, PromBounds bounds)
    : bounds_(bounds), worker_(std::move(post), [this] { Abort(); }) {}

void PromClient::Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_)
        QMetaObject::invokeMethod(
            current_, [f = current_] { f->Abort(); }, Qt::QueuedConnection);
}

void PromClient::Refresh(const QUrl& server, std::function<void(FleetResult)> done) {
    WorkRequest r;
    r.deadline = std::chrono::milliseconds(bounds_.deadlineMs);
    r.work = [this, server, done = std::move(done)](const WorkToken& token) {
        PromFetcher fetcher(bounds_, server);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (token.Cancelled())
                return GuiContinuation();
            current_ = &fetcher;
        }
        auto result = std::make_shared<FleetResult>(fetcher.Run(token));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = nullptr;
        }
        // The abort's call, if one came late, goes with the fetcher.
        return GuiContinuation([done, result] { done(std::move(*result)); });
    };
    worker_.Submit(std::move(r));
}
