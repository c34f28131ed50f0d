#pragma once

#include "growth/link_approve.h"
#include "growth/link_sign_in.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// The open link dialogs, above every page, and the link notice. The view
// (LinkDialogHost) shows them; a dialog's flow object holds its state.
struct LinkDialogsState
{
    Q_GADGET
    // Each {"kind": "signIn" or "approve", "flow": the flow object}, the
    // newest last.
    Q_PROPERTY(QVariantList dialogs MEMBER dialogs)
    Q_PROPERTY(QString snack MEMBER snack)
    Q_PROPERTY(int snackSeq MEMBER snackSeq)
    Q_PROPERTY(int snackMs MEMBER snackMs)
public:
    QVariantList dialogs;
    QString snack;
    int snackSeq = 0;
    int snackMs = 0;
    bool operator==(const LinkDialogsState&) const = default;
};

class LinkDialogs : public reg::StateHolder<LinkDialogsState>
{
    Q_OBJECT
public:
    LinkDialogsState build(reg::Ref& ref) override;

    // The view that shows the dialogs is up (it calls these when it is made
    // and destroyed).
    Q_INVOKABLE void hostShown();
    Q_INVOKABLE void hostGone();
    bool interfaceUp() const { return m_views > 0; }

    // Open a dialog; each completes when it closes, true only when its
    // action was done.
    QCoro::Task<bool> showSignIn();
    QCoro::Task<bool> showApprove(LinkApproveArgs args);
    void showSnack(const QString& text, int ms);

    // For views: the sign-in page's "Use another device" and the settings
    // entry "Sign in another device".
    Q_INVOKABLE QCoro::QmlTask openSignIn();
    Q_INVOKABLE QCoro::QmlTask openApprove();

    // Replaceable in tests; by default the app's client and sign-in state.
    void setSeams(LinkSignInSeams signIn, LinkApproveSeams approve);

private:
    LinkSignInSeams signInSeams();
    LinkApproveSeams approveSeams();
    void add(const QString& kind, QObject* flow);
    void remove(QObject* flow);

    std::optional<LinkSignInSeams> m_signIn;
    std::optional<LinkApproveSeams> m_approve;
    int m_views = 0;
    AliveToken m_life;
};

extern const reg::StateProvider<LinkDialogs> linkDialogsProvider;

} // namespace ombla
