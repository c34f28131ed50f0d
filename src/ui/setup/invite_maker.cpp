/*
 * Makes an invite through the create seam and keeps its code and link, or the sentence of the
 * failure, for the view. create() starts createTask() detached, and m_busy stops a second request
 * as well as a reset while one is on its way. Each finished step is announced through the one
 * changed() signal.
 */
#include "ui/setup/invite_maker.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "state/prefs_entries.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace ombla {

namespace {

// The shared pointer is taken by value, so the coroutine holds the api until the answer is in.
QCoro::Task<Json> askCreate(std::shared_ptr<OmblaApi> api, QString name, models::Role role)
{
    auto asking = api->adminCreateInvite(name, role, false);
    co_return co_await std::move(asking);
}

} // namespace

QString inviteDeepLink(const QString& code, const QString& server)
{
    // Every reserved character is encoded, so the server address survives
    // as one value.
    const auto enc = [](const QString& v) {
        return QString::fromLatin1(QUrl::toPercentEncoding(v));
    };
    return QStringLiteral("ombla://join?code=") + enc(code) + QStringLiteral("&server=") +
           enc(server);
}

InviteMaker::InviteMaker(InviteMakerSeams seams, QObject* parent)
    : QObject(parent), m_seams(std::move(seams))
{}

InviteMaker::InviteMaker(QObject* parent) : QObject(parent)
{
    auto* r = reg::Registry::current();
    if (!r)
        return;
    // Both seams read the registry when called, so an invite uses the api and address of that
    // moment. Without a registry create stays empty and createTask() returns at once.
    m_seams.create = [r](QString name, models::Role role) {
        return askCreate(r->read(apiProvider), std::move(name), role);
    };
    m_seams.server = [r]() { return r->read(prefsProvider).serverUrl; };
}

QVariantList InviteMaker::roles() const
{
    QVariantList out;
    for (const auto role : {models::Role::member, models::Role::guest, models::Role::admin}) {
        out << QVariantMap{{QStringLiteral("value"), models::wireName(role)},
                           {QStringLiteral("label"), models::label(role)}};
    }
    return out;
}

void InviteMaker::create(const QString& displayName, const QString& role)
{
    if (m_busy)
        return;
    detach(createTask(displayName, role), QStringLiteral("admin"));
}

void InviteMaker::reset()
{
    if (m_busy)
        return;
    m_error.reset();
    m_code.clear();
    m_link.clear();
    emit changed();
}

void InviteMaker::copyLink() const
{
    if (auto* clipboard = QGuiApplication::clipboard(); clipboard && !m_link.isEmpty())
        clipboard->setText(m_link);
}

QCoro::Task<void> InviteMaker::createTask(QString displayName, QString role)
{
    // Checked here as well as in create(), since the task is public and can be started directly.
    if (m_busy || !m_seams.create)
        co_return;
    QPointer<InviteMaker> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    std::optional<models::Invite> invite;
    std::exception_ptr failure;
    try {
        auto making = m_seams.create(displayName.trimmed(), models::parseRole(role));
        const Json answer = co_await std::move(making);
        invite = models::Invite::fromJson(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may be destroyed during the wait, so members are touched only after this check.
    if (!self)
        co_return;
    m_busy = false;
    if (failure) {
        m_error = adminErrorText(failure);
    } else {
        m_code = invite->code;
        // A link from the server wins over the built one. value_or evaluates its argument either
        // way, so the server seam must be set whenever create is.
        m_link = invite->url.value_or(inviteDeepLink(invite->code, m_seams.server()));
    }
    emit changed();
}

} // namespace ombla

#include "moc_invite_maker.cpp"
