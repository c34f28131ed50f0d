/*
 * Turns saved integration and mail settings into values QML can show, and turns the edits QML
 * hands back into admin calls. Edits arrive as a QVariantMap and become ArrEdits or SmtpEdits; a
 * save must pass the rules' check before its Json body is sent. Writes go through adminWrite, and
 * a successful one marks the matching provider stale. Connection and mail tests call the API
 * directly, since their outcome belongs in the card's result line. The card coroutines are static
 * and hold a QPointer, because the card may be destroyed while a call is pending.
 */
#include "ui/admin/integrations_cards.h"

#include "account/api_entries.h"
#include "admin/admin_entries.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_qml_values.h"
#include "ui/admin/integrations_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ombla {

namespace {

using ApiStep = QCoro::Task<void> (*)(std::shared_ptr<OmblaApi>, Json);

// Does nothing when no registry is current, so callers need no check of their own.
template <typename P> void markStale(const P& p)
{
    if (auto* r = reg::Registry::current())
        r->invalidate(p);
}

// One admin write through runAdmin; true when the server took it.
QCoro::Task<bool> adminWrite(QObject* context, ApiStep step, Json arg, QString done = {})
{
    // Without an API object the write counts as not done: the callers see false and leave their
    // providers alone.
    auto api = adminqml::api();
    if (!api)
        co_return false;
    // The lambda owns the API pointer and the argument, and passes copies to the step. The step
    // takes both by value, so they live in its coroutine frame until the call has finished.
    auto running = runAdmin(
        context, [api, step, arg]() { return step(api, arg); }, std::move(done));
    co_return co_await std::move(running);
}

// The steps from here to deleteSmtp share the ApiStep signature so that adminWrite can take any of
// them. With one Json to carry everything, a call that needs two values packs them under keys,
// here "service" and "body"; the caller must use the same keys.
QCoro::Task<void> putIntegration(std::shared_ptr<OmblaApi> api, Json arg)
{
    auto call = api->adminPutIntegration(json::qstr(arg["service"].get<std::string>()),
                                         std::move(arg["body"]));
    co_await std::move(call);
}

QCoro::Task<void> deleteIntegration(std::shared_ptr<OmblaApi> api, Json arg)
{
    auto call = api->adminDeleteIntegration(json::qstr(arg["service"].get<std::string>()));
    co_await std::move(call);
}

QCoro::Task<void> createProfile(std::shared_ptr<OmblaApi> api, Json body)
{
    auto call = api->adminCreateRequestProfile(std::move(body));
    co_await std::move(call);
}

// Expects "id" as a number and "body" as the profile's fields, as profileWrite packs them.
QCoro::Task<void> updateProfile(std::shared_ptr<OmblaApi> api, Json arg)
{
    auto call = api->adminUpdateRequestProfile(arg["id"].get<qint64>(), std::move(arg["body"]));
    co_await std::move(call);
}

QCoro::Task<void> deleteProfileCall(std::shared_ptr<OmblaApi> api, Json arg)
{
    auto call = api->adminDeleteRequestProfile(arg["id"].get<qint64>());
    co_await std::move(call);
}

// The call takes no argument; the unnamed Json is there only to match ApiStep.
QCoro::Task<void> rotateWebhookCall(std::shared_ptr<OmblaApi> api, Json)
{
    auto call = api->adminRotateWebhook();
    co_await std::move(call);
}

QCoro::Task<void> putSmtp(std::shared_ptr<OmblaApi> api, Json body)
{
    auto call = api->adminPutSmtp(std::move(body));
    co_await std::move(call);
}

QCoro::Task<void> deleteSmtp(std::shared_ptr<OmblaApi> api, Json)
{
    auto call = api->adminDeleteSmtp();
    co_await std::move(call);
}

// An id above 0 changes that profile, and 0 or less creates one: id 7 sends {id: 7, body: ...} to
// updateProfile, while id 0 sends the bare body to createProfile.
QCoro::Task<bool> profileWrite(QObject* context, qint64 id, Json body)
{
    const bool ok = id > 0 ? co_await adminWrite(context, updateProfile,
                                                 Json{{"id", id}, {"body", std::move(body)}})
                           : co_await adminWrite(context, createProfile, std::move(body));
    // Only a write that went through makes the list stale; after a refused or failed one the shown
    // list still stands.
    if (ok)
        markStale(adminRequestProfilesProvider);
    co_return ok;
}

QCoro::Task<bool> profileDelete(QObject* context, qint64 id)
{
    const bool ok = co_await adminWrite(context, deleteProfileCall, Json{{"id", id}});
    if (ok)
        markStale(adminRequestProfilesProvider);
    co_return ok;
}

// The webhook address is read from the integrations record (see webhookAddress), so it is that
// provider which goes stale after a rotation.
QCoro::Task<bool> webhookRotate(QObject* context)
{
    const bool ok = co_await adminWrite(context, rotateWebhookCall, Json::object());
    if (ok)
        markStale(adminIntegrationsProvider);
    co_return ok;
}

// A missing key gives an empty string, the same as a field left blank. Keys must be Latin-1.
QString str(const QVariantMap& m, const char* key)
{
    return m.value(QString::fromLatin1(key)).toString();
}

} // namespace

ArrEdits arrEditsFrom(const QVariantMap& edits)
{
    ArrEdits e;
    e.url = str(edits, "url");
    e.key = str(edits, "key");
    e.web = str(edits, "web");
    // A form that sends no "enabled" counts as switched on.
    e.enabled = edits.value(QStringLiteral("enabled"), true).toBool();
    // Each row is a two-item list. value() past the end gives an invalid QVariant and so an empty
    // string: the row ["/data"] becomes {"/data", ""}, which arrSaveBody later leaves out.
    for (const QVariant& row : edits.value(QStringLiteral("maps")).toList()) {
        const QVariantList pair = row.toList();
        e.maps.append({pair.value(0).toString(), pair.value(1).toString()});
    }
    return e;
}

SmtpEdits smtpEditsFrom(const QVariantMap& edits)
{
    SmtpEdits e;
    e.enabled = edits.value(QStringLiteral("enabled"), true).toBool();
    e.host = str(edits, "host");
    // The port stays text here, so a half-typed one survives; smtpFormBody turns it into a number.
    e.port = str(edits, "port");
    e.security = str(edits, "security");
    e.username = str(edits, "username");
    e.password = str(edits, "password");
    e.fromName = str(edits, "fromName");
    e.fromAddress = str(edits, "fromAddress");
    return e;
}

// ---- IntegrationsViews -------------------------------------------------------

QString IntegrationsViews::serviceName(const QString& service) const
{
    return arrServiceName(service);
}

QString IntegrationsViews::addressHint(const QString& service) const
{
    return arrAddressHint(service);
}

QString IntegrationsViews::arrStatus(const QVariant& connection) const
{
    return arrStatusText(adminqml::recordOf<models::ArrConnection>(connection));
}

// False when there is no connection record as well as when its check didn't come out true.
bool IntegrationsViews::arrConnected(const QVariant& connection) const
{
    const auto c = adminqml::recordOf<models::ArrConnection>(connection);
    return c && c->ok == true;
}

// Tells the user that a secret is already stored, without showing the secret itself.
QString IntegrationsViews::savedHint(bool saved) const
{
    return saved ? QString::fromUtf8(kSavedSecretHint) : QString();
}

// The key follows the service and the saved address only, so a new status or version on the same
// connection leaves it unchanged, while saving another address changes it.
QString IntegrationsViews::arrCardKey(const QString& service, const QVariant& connection) const
{
    const auto c = adminqml::recordOf<models::ArrConnection>(connection);
    return QStringLiteral("arr-") + service + u'-' + (c ? c->baseUrl : QStringLiteral("null"));
}

// The rows have the shape arrEditsFrom reads back, with the arr path first and the server path
// second. Swapping them here would swap them on the next save.
QVariantList IntegrationsViews::savedMappings(const QVariant& connection) const
{
    QVariantList out;
    if (const auto c = adminqml::recordOf<models::ArrConnection>(connection))
        for (const auto& m : c->pathMappings)
            out << QVariant(QVariantList{m.arrPath, m.serverPath});
    return out;
}

// Without an integrations record an empty one answers, so webhookFor still decides the text.
QString IntegrationsViews::webhookAddress(const QVariant& integrations,
                                          const QString& serverUrl) const
{
    return adminqml::recordOf<models::Integrations>(integrations)
        .value_or(models::Integrations{})
        .webhookFor(serverUrl);
}

// Each row carries ready-made texts for the list and, under "profile", the whole record, which
// profileStart can unpack again when the editor opens.
QVariantList IntegrationsViews::profiles(const QVariant& list) const
{
    QVariantList out;
    for (const auto& p : adminqml::listOf<models::RequestProfile>(list))
        out << QVariantMap{{QStringLiteral("id"), p.id},
                           {QStringLiteral("title"), profileTitle(p)},
                           {QStringLiteral("subtitle"), profileSubtitle(p)},
                           {QStringLiteral("name"), p.name},
                           {QStringLiteral("profile"), QVariant::fromValue(p)}};
    return out;
}

// These keys are the ones profileBody reads, so a key renamed in one must be renamed in the other.
// An unset quality goes out as an invalid QVariant, which QML sees as undefined, and not as 0.
QVariantMap IntegrationsViews::profileStart(const QVariant& profile) const
{
    const ProfileEdits e = profileEditsOf(adminqml::recordOf<models::RequestProfile>(profile));
    return {{QStringLiteral("isNew"), e.isNew},
            {QStringLiteral("name"), e.name},
            {QStringLiteral("service"), e.service},
            {QStringLiteral("quality"), e.quality ? QVariant(*e.quality) : QVariant()},
            {QStringLiteral("folder"), e.folder},
            {QStringLiteral("search"), e.search},
            {QStringLiteral("isDefault"), e.isDefault},
            {QStringLiteral("availability"), e.availability},
            {QStringLiteral("monitor"), e.monitor}};
}

QVariant IntegrationsViews::profileBody(const QVariantMap& edits) const
{
    ProfileEdits e;
    // Edits without "isNew" count as a new profile, so their body includes the service.
    e.isNew = edits.value(QStringLiteral("isNew"), true).toBool();
    e.name = str(edits, "name");
    e.service = str(edits, "service");
    // Undefined and null both leave the quality unset. Without this test toLongLong would make
    // them 0, and an unset choice would look like a chosen id.
    const QVariant q = edits.value(QStringLiteral("quality"));
    if (q.isValid() && !q.isNull())
        e.quality = q.toLongLong();
    e.folder = str(edits, "folder");
    e.search = edits.value(QStringLiteral("search")).toBool();
    e.isDefault = edits.value(QStringLiteral("isDefault")).toBool();
    e.availability = str(edits, "availability");
    e.monitor = str(edits, "monitor");
    // requestProfileBody gives nothing for a blank name, and QML then gets undefined. Otherwise
    // the body leaves as JSON text, which saveProfile parses again.
    const auto body = requestProfileBody(e);
    // Handed back to C++ untouched, so the key order survives QML.
    return body ? QVariant::fromValue(json::qstr(body->dump())) : QVariant();
}

// The ombla:: prefix picks the free function from the rules; without it the name would find this
// method itself. The same goes for monitorChoices.
QVariantList IntegrationsViews::availabilityChoices() const
{
    return adminqml::choiceList(ombla::availabilityChoices());
}

QVariantList IntegrationsViews::monitorChoices() const
{
    return adminqml::choiceList(ombla::monitorChoices());
}

QVariantList IntegrationsViews::qualityChoices(const QVariant& options) const
{
    QVariantList out;
    if (const auto o = adminqml::recordOf<models::ArrOptions>(options))
        for (const auto& q : o->qualityProfiles)
            out << QVariantMap{{QStringLiteral("id"), q.id}, {QStringLiteral("name"), q.name}};
    return out;
}

// Only the paths are handed over, since a profile stores its folder as a path and not as an id.
QStringList IntegrationsViews::folderChoices(const QVariant& options) const
{
    const auto o = adminqml::recordOf<models::ArrOptions>(options);
    return o ? o->rootFolders : QStringList{};
}

// Spaces around the number are accepted, anything else makes it undefined: " 12 " gives 12, while
// "12a", an empty text or a number too large for 64 bits gives undefined.
QVariant IntegrationsViews::typedQuality(const QString& text) const
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? QVariant(v) : QVariant();
}

// The starting values hold no password: smtpEditsOf doesn't fill one in, and a blank field on save
// means that none is sent.
QVariantMap IntegrationsViews::smtpStart(const QVariant& settings) const
{
    const SmtpEdits e = smtpEditsOf(
        adminqml::recordOf<models::SmtpSettings>(settings).value_or(models::SmtpSettings{}));
    return {{QStringLiteral("enabled"), e.enabled},
            {QStringLiteral("host"), e.host},
            {QStringLiteral("port"), e.port},
            {QStringLiteral("security"), e.security},
            {QStringLiteral("username"), e.username},
            {QStringLiteral("fromName"), e.fromName},
            {QStringLiteral("fromAddress"), e.fromAddress}};
}

QString IntegrationsViews::smtpStatus(const QVariant& settings) const
{
    return smtpStatusText(
        adminqml::recordOf<models::SmtpSettings>(settings).value_or(models::SmtpSettings{}));
}

// The key is built from the host and the configured flag: host "mail" once set up gives
// "smtp-mail-true". A change to the port or the sender alone keeps the key.
QString IntegrationsViews::smtpFormKey(const QVariant& settings) const
{
    const auto s =
        adminqml::recordOf<models::SmtpSettings>(settings).value_or(models::SmtpSettings{});
    return QStringLiteral("smtp-") + s.host + u'-' +
           (s.configured ? QStringLiteral("true") : QStringLiteral("false"));
}

QVariantList IntegrationsViews::securityChoices() const
{
    return adminqml::choiceList(smtpSecurityChoices());
}

// Returns just the four fields the preset may touch, so the caller can lay them over the form
// without disturbing the username, the password or the names typed so far.
QVariantMap IntegrationsViews::gmailPreset(const QVariantMap& edits) const
{
    const SmtpEdits e = withGmailPreset(smtpEditsFrom(edits));
    return {{QStringLiteral("host"), e.host},
            {QStringLiteral("port"), e.port},
            {QStringLiteral("security"), e.security},
            {QStringLiteral("fromAddress"), e.fromAddress}};
}

QString IntegrationsViews::pendingLine(const QVariant& log) const
{
    return emailPendingLine(
        adminqml::recordOf<AdminEmailLog>(log).value_or(AdminEmailLog{}).pending);
}

QVariantList IntegrationsViews::emailEntries(const QVariant& log) const
{
    QVariantList out;
    // The time is read once, so that all rows measure their age from the same moment.
    const QDateTime now = adminqml::wallNow();
    for (const auto& e : adminqml::recordOf<AdminEmailLog>(log).value_or(AdminEmailLog{}).items)
        out << QVariantMap{{QStringLiteral("sent"), e.sent},
                           {QStringLiteral("subject"), e.subject},
                           {QStringLiteral("subtitle"), emailEntrySubtitle(e, now)}};
    return out;
}

// ---- AdminTestedForm ---------------------------------------------------------

void AdminTestedForm::setResult(const QString& text, bool ok)
{
    // Both fields are set before the one signal they share, so a binding never sees the new text
    // with the old verdict.
    m_result = text;
    m_resultOk = ok;
    Q_EMIT resultChanged();
}

void AdminTestedForm::setTesting(bool on)
{
    // Signals real changes only, so setting the same state twice doesn't run the bindings again.
    if (m_testing == on)
        return;
    m_testing = on;
    Q_EMIT testingChanged();
}

// ---- ArrCardState ------------------------------------------------------------

void ArrCardState::save(const QVariantMap& edits, const QVariant& connection)
{
    // The check runs before any coroutine starts. A problem shows in the card's result line and
    // nothing is sent; the saved connection is needed because a key already held lets the key
    // field stay blank.
    const ArrEdits e = arrEditsFrom(edits);
    if (auto problem =
            arrSaveProblem(m_service, e, adminqml::recordOf<models::ArrConnection>(connection))) {
        setResult(*problem, false);
        return;
    }
    detach(runSave(QPointer<ArrCardState>(this), m_service, arrSaveBody(e)),
           QStringLiteral("admin"));
}

QCoro::Task<void> ArrCardState::runSave(QPointer<ArrCardState> self, QString service, Json body)
{
    // After this check self is used only to reach the context for the write. What follows the
    // await relies on the service, a copy in the coroutine frame, so the refresh happens even if
    // the card has gone by then.
    if (!self)
        co_return;
    const QString done = arrServiceName(service) + QStringLiteral(" saved.");
    const bool ok =
        co_await adminWrite(self->m_context, putIntegration,
                            Json{{"service", json::str(service)}, {"body", std::move(body)}}, done);
    // A new address or key can change which quality profiles and folders the service offers, so
    // its options go stale together with the connection.
    if (ok) {
        markStale(adminIntegrationsProvider);
        markStale(adminArrOptionsProvider(service));
    }
}

void ArrCardState::test(const QVariantMap& edits)
{
    // One test at a time: a second press while one runs is dropped. The flag goes up before the
    // coroutine is started, and each way out of runTest with the card still alive must lower it,
    // or the card could never test again.
    if (testing())
        return;
    setTesting(true);
    // Clears the last outcome, so an old verdict doesn't stand beside the running test.
    setResult(QString(), false);
    // The edits are turned into a body now, so typing during the test doesn't change what is
    // tested. No save check is made: blank fields are simply left out.
    detach(runTest(QPointer<ArrCardState>(this), m_service, arrTestBody(arrEditsFrom(edits))),
           QStringLiteral("admin"));
}

QCoro::Task<void> ArrCardState::runTest(QPointer<ArrCardState> self, QString service, Json body)
{
    auto api = adminqml::api();
    if (!api) {
        if (self)
            self->setTesting(false);
        co_return;
    }
    // The outcome is gathered in a local first, as the card may go away during the await and may
    // be touched only after the check below.
    std::pair<QString, bool> outcome;
    try {
        auto call = api->adminTestIntegration(service, std::move(body));
        const Json reply = co_await std::move(call);
        outcome = arrTestResult(service, reply);
    } catch (...) {
        // Any exception, from the call or from reading the reply, becomes a failed result line.
        // Nothing is thrown past this point, so the testing flag still gets lowered.
        outcome = {adminErrorText(std::current_exception()), false};
    }
    if (!self)
        co_return;
    // The result is set before the flag drops, so whoever reacts to the end of the test already
    // finds the new text.
    self->setResult(outcome.first, outcome.second);
    self->setTesting(false);
}

void ArrCardState::remove()
{
    detach(runRemove(QPointer<ArrCardState>(this), m_service), QStringLiteral("admin"));
}

// The service name is passed by value, so the coroutine doesn't read it from a card that may have
// gone.
QCoro::Task<void> ArrCardState::runRemove(QPointer<ArrCardState> self, QString service)
{
    if (!self)
        co_return;
    const bool ok = co_await adminWrite(self->m_context, deleteIntegration,
                                        Json{{"service", json::str(service)}});
    if (ok)
        markStale(adminIntegrationsProvider);
}

// ---- SmtpFormState -----------------------------------------------------------

void SmtpFormState::save(const QVariantMap& edits)
{
    // Only an enabled form can be refused here; one that is switched off may be saved with its
    // server and sender blank.
    const SmtpEdits e = smtpEditsFrom(edits);
    if (auto problem = smtpSaveProblem(e)) {
        setResult(*problem, false);
        return;
    }
    detach(runSave(QPointer<SmtpFormState>(this), smtpFormBody(e)), QStringLiteral("admin"));
}

QCoro::Task<void> SmtpFormState::runSave(QPointer<SmtpFormState> self, Json body)
{
    if (!self)
        co_return;
    const bool ok = co_await adminWrite(self->m_context, putSmtp, std::move(body),
                                        QStringLiteral("Email settings saved."));
    if (ok)
        markStale(adminSmtpProvider);
}

// Follows the same steps as ArrCardState::test. A blank recipient is left out of the body, and the
// save check isn't run.
void SmtpFormState::test(const QVariantMap& edits, const QString& to)
{
    if (testing())
        return;
    setTesting(true);
    setResult(QString(), false);
    detach(runTest(QPointer<SmtpFormState>(this), smtpTestBody(smtpEditsFrom(edits), to)),
           QStringLiteral("admin"));
}

QCoro::Task<void> SmtpFormState::runTest(QPointer<SmtpFormState> self, Json body)
{
    auto api = adminqml::api();
    if (!api) {
        if (self)
            self->setTesting(false);
        co_return;
    }
    std::pair<QString, bool> outcome;
    // Tells a reply from an exception. A reply saying that the mail failed still counts as
    // answered.
    bool answered = false;
    try {
        auto call = api->adminTestSmtp(std::move(body));
        const Json reply = co_await std::move(call);
        outcome = smtpTestResult(reply);
        answered = true;
    } catch (...) {
        outcome = {adminErrorText(std::current_exception()), false};
    }
    if (!self)
        co_return;
    self->setResult(outcome.first, outcome.second);
    // The server has dealt with a test mail once it replies, whether or not the mail went out, so
    // the log is read again in both cases. When the call threw there was no reply to go by.
    if (answered)
        markStale(adminEmailLogProvider);
    self->setTesting(false);
}

void SmtpFormState::remove()
{
    detach(runRemove(QPointer<SmtpFormState>(this)), QStringLiteral("admin"));
}

QCoro::Task<void> SmtpFormState::runRemove(QPointer<SmtpFormState> self)
{
    if (!self)
        co_return;
    // The delete needs no argument, so an empty object fills the place.
    const bool ok = co_await adminWrite(self->m_context, deleteSmtp, Json::object());
    if (ok)
        markStale(adminSmtpProvider);
}

// ---- IntegrationsActions -----------------------------------------------------

QCoro::QmlTask IntegrationsActions::saveProfile(QObject* context, qint64 id, const QVariant& body)
{
    // Takes the text profileBody made. An undefined body becomes an empty string, which isn't
    // JSON, so it is refused here before any call is made, as is JSON that isn't an object.
    auto parsed = json::parse(body.toString().toUtf8());
    if (!parsed || !parsed->is_object())
        return adminqml::refused();
    return adminqml::asVariant(profileWrite(context, id, std::move(*parsed)));
}

QCoro::QmlTask IntegrationsActions::deleteProfile(QObject* context, qint64 id)
{
    return adminqml::asVariant(profileDelete(context, id));
}

QCoro::QmlTask IntegrationsActions::rotateWebhook(QObject* context)
{
    return adminqml::asVariant(webhookRotate(context));
}

void IntegrationsActions::copyText(const QString& text) const
{
    // The clipboard pointer is checked first, so without one the copy is skipped.
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void IntegrationsActions::refreshEmailLog() const
{
    markStale(adminEmailLogProvider);
}

void IntegrationsActions::say(QObject* context, const QString& text) const
{
    // When no snack host is found for the context, the message is dropped.
    if (auto* host = AdminSnackHost::of(context))
        host->show(text);
}

} // namespace ombla

#include "moc_integrations_cards.cpp"
