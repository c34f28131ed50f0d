#pragma once

// One row of the chat thread as one item and one picture: the bubble, the
// name, the message with its built-in pack pictures, the time and an
// initials avatar, drawn from the one layout of the message that also
// sizes the row. A thread shows a row a message; made of text items,
// loaders and picture items, a row cost several times a plain text row to
// make, most of it in the items themselves. An avatar of another kind (a
// preset or a photo) and a server's pack picture are made from the
// thread's components, as the other chat views show them. The bubble is
// painted with the row, so it shows on every scene graph backend.

#include "ui/chat/chat_rules.h"

#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace ombla {

class ChatThreadRow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ombla::ChatRow modelData READ row WRITE setRow NOTIFY rowChanged REQUIRED)
    // The packs catalogue, the thread's one watch of it.
    Q_PROPERTY(QVariant catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    // Made for the first of a run of someone else's messages whose avatar
    // is a preset or a photo (given `name` and `avatar`).
    Q_PROPERTY(QQmlComponent* avatar READ avatar WRITE setAvatar NOTIFY componentsChanged)
    // Made for a pack picture that is not one of the app's own (given
    // `item` and `size`).
    Q_PROPERTY(QQmlComponent* picture READ picture WRITE setPicture NOTIFY componentsChanged)

    // What the row shows, in its own coordinates.
    Q_PROPERTY(QString text READ text NOTIFY laidOut)
    // The text as read aloud: known tokens as their emoji's names.
    Q_PROPERTY(QString spoken READ spoken NOTIFY laidOut)
    // The user's own message, at the right.
    Q_PROPERTY(bool mine READ mine NOTIFY laidOut)
    Q_PROPERTY(bool named READ named NOTIFY laidOut)
    Q_PROPERTY(QString name READ name NOTIFY laidOut)
    Q_PROPERTY(QRectF nameRect READ nameRect NOTIFY laidOut)
    Q_PROPERTY(bool timed READ timed NOTIFY laidOut)
    Q_PROPERTY(QString time READ time NOTIFY laidOut)
    Q_PROPERTY(QRectF timeRect READ timeRect NOTIFY laidOut)
    // Empty without an avatar.
    Q_PROPERTY(QRectF avatarRect READ avatarRect NOTIFY laidOut)
    Q_PROPERTY(QQuickItem* avatarItem READ avatarItem NOTIFY laidOut)
    // The bubble; empty for a message of a few emoji, drawn large without.
    Q_PROPERTY(QRectF bubbleRect READ bubbleRect NOTIFY laidOut)
    // Its tail corner rounded at 5 px instead of 18.
    Q_PROPERTY(bool pointed READ pointed NOTIFY laidOut)
    Q_PROPERTY(QRectF textRect READ textRect NOTIFY laidOut)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)
    // The text as laid out: a gap of no-break spaces for each picture.
    Q_PROPERTY(QString shownText READ shownText NOTIFY laidOut)
    // [{key, hint, x, y, size, painted}] of the message's pictures.
    Q_PROPERTY(QVariantList pictures READ pictures NOTIFY laidOut)

public:
    explicit ChatThreadRow(QQuickItem* parent = nullptr);
    ~ChatThreadRow() override;

    const ChatRow& row() const { return m_row; }
    void setRow(const ChatRow& row);
    QVariant catalog() const { return m_catalog; }
    void setCatalog(const QVariant& catalog);
    QQmlComponent* avatar() const { return m_avatarComponent; }
    void setAvatar(QQmlComponent* component);
    QQmlComponent* picture() const { return m_pictureComponent; }
    void setPicture(QQmlComponent* component);

    QString text() const { return m_row.message.text; }
    QString spoken() const;
    bool mine() const { return m_row.mine; }
    bool named() const { return m_named; }
    QString name() const { return m_named ? m_row.message.user.name() : QString(); }
    QRectF nameRect() const { return m_nameRect; }
    bool timed() const { return m_timed; }
    QString time() const { return m_time; }
    QRectF timeRect() const { return m_timeRect; }
    QRectF avatarRect() const { return m_avatarRect; }
    QQuickItem* avatarItem() const { return m_avatarItem; }
    QRectF bubbleRect() const { return m_row.emojiOnly ? QRectF() : m_bodyRect; }
    bool pointed() const { return m_row.mine ? m_row.lastOfRun : m_row.firstOfRun; }
    QRectF textRect() const { return m_textRect; }
    int lineCount() const { return m_info.lineCount; }
    QString shownText() const { return m_info.text; }
    QVariantList pictures() const;

    // The picture under a point of the row: {hint, x, y, size}, or empty.
    Q_INVOKABLE QVariantMap pictureAt(double x, double y) const;

Q_SIGNALS:
    void rowChanged();
    void catalogChanged();
    void componentsChanged();
    void laidOut();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    struct Picture
    {
        EmojiPicture place;
        // The app's own picture, drawn with the row; empty for a server's.
        QString builtin;
    };

    // The message's layout and the row's height, when any input changes.
    void relayout();
    // Where everything stands for the row's width.
    void place();
    void remakeChildren();
    // What the row draws on, in its own coordinates: its picture covers
    // only that.
    QRectF drawnRect() const;
    void paint(QImage& image, double ratio) const;

    ChatRow m_row;
    QVariant m_catalog;
    QPointer<QQmlComponent> m_avatarComponent;
    QPointer<QQmlComponent> m_pictureComponent;

    QTextLayout m_body;
    QTextLayout m_nameLine;
    QTextLayout m_timeLine;
    EmojiTextLayout m_info;
    std::vector<Picture> m_pictures;
    bool m_named = false;
    bool m_timed = false;
    // Under a run's last message, its local time.
    QString m_time;
    bool m_initials = false;
    QString m_initial;
    double m_nameHeight = 0;
    double m_timeHeight = 0;
    double m_timeWidth = 0;
    double m_lineHeight = 0;
    double m_topGap = 0;
    QRectF m_bodyRect;
    QRectF m_textRect;
    QRectF m_nameRect;
    QRectF m_timeRect;
    QRectF m_avatarRect;

    QQuickItem* m_avatarItem = nullptr;
    std::vector<QQuickItem*> m_pictureItems;

    QImage m_image;
    // Where the picture stands in the row.
    QPointF m_imageAt;
    bool m_imageChanged = false;
};

} // namespace ombla
