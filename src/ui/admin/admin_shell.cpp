/*
 * Exposes the panel's shell rules to QML and tells the account menu whether to offer the panel.
 * Page names arrive as text, are parsed into AdminPage, run through the shell rules and go back as
 * names; a title id, when present, takes precedence over the page.
 */
#include "ui/admin/admin_shell.h"

#include "ui/admin/admin_shell_rules.h"

namespace ombla {

namespace {
// Undefined and null both mean no title is open. An id of 0 still counts as one, because presence
// is tested and not the value.
std::optional<qint64> titleOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}
} // namespace

bool buildAdminEntry(reg::Ref& ref)
{
    // Both entries are watched on each run, even for someone who is no admin, since arguments are
    // evaluated before the call.
    const models::Permissions p = ref.watch(permissionsProvider);
    return adminPanelReachable(p.admin, p.owner, ref.watch(tripsAvailableProvider),
                               adminBuiltPages());
}

QVariantList AdminShell::rail(bool owner, bool tripsAvailable) const
{
    QVariantList out;
    for (AdminPage p : adminRailPages(adminBuiltPages(), owner, tripsAvailable))
        out << QVariantMap{{QStringLiteral("name"), adminPage::name(p)},
                           {QStringLiteral("label"), adminRailLabel(p)},
                           {QStringLiteral("icon"), adminRailIcon(p)}};
    return out;
}

QString AdminShell::shownPage(const QString& page) const
{
    return adminPage::name(adminShownPage(adminPage::parse(page), adminBuiltPages()));
}

QString AdminShell::currentPage(const QString& page, const QVariant& titleId) const
{
    // Checked before the page is parsed, so an open title marks Library whatever the page text
    // says.
    if (titleOf(titleId))
        return adminPage::name(AdminPage::Library);
    return adminPage::name(adminPage::parse(page));
}

QString AdminShell::scrollKey(const QString& page, const QVariant& titleId) const
{
    return adminScrollKey(adminPage::parse(page), titleOf(titleId));
}

bool AdminShell::wide(double width) const
{
    return adminRailWide(width);
}

} // namespace ombla

namespace ombla {

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to this source.
const reg::ValueProvider<bool> adminEntryProvider("adminEntryProvider", buildAdminEntry);

} // namespace ombla

#include "moc_admin_shell.cpp"
