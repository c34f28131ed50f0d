#include "ui/chat/chat_thread_row.h"

#include "ui/chat/chat_bubble_shape.h"
#include "ui/kit_rules.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ombla {

namespace {

// The avatar's slot and the space after it.
constexpr double kSlot = 30;
constexpr double kColumnX = 38;
// The others' time lines up with their bubbles past the avatar's slot.
constexpr double kTimeX = 42;
constexpr double kRightGap = 8;
// The text inside a bubble: 14 px from the sides, 9 from the top and 10
// from the bottom.
constexpr double kPadX = 14;
constexpr double kPadTop = 9;
constexpr double kPadBottom = 10;

const QColor kNameColor(0xFF, 0xB3, 0xC1);
const QColor kNameShadow(0, 0, 0, 0x99);
const QColor kTimeColor(0x8A, 0x8A, 0x8A);

QFont _font(double pixelSize, int weight = QFont::Normal)
{
    QFont font = chatFont(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// One line of text, not wrapped.
void _oneLine(QTextLayout& layout, const QString& text, const QFont& font)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF());
    layout.endLayout();
}

double _lineHeight(const QTextLayout& layout)
{
    return layout.lineCount() > 0 ? layout.lineAt(0).height() : 0;
}

// The app's own emoji pictures, read once at each size the rows draw
// them: a thread shows the same few many times.
QImage _builtinPicture(const QString& path, int pixels)
{
    static QHash<QString, QImage> pictures;
    const QString key = path + u'@' + QString::number(pixels);
    auto known = pictures.constFind(key);
    if (known != pictures.constEnd())
        return *known;
    QImage image(path);
    if (!image.isNull())
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return *pictures.insert(key, image);
}

// The initial on the warm gradient, corner to corner, in a square of the
// avatar's slot that starts `offset` device pixels into its picture. Each
// is drawn once for the few senders a thread shows: the painter hands the
// antialiased gradient disc's many spans to its worker threads and waits
// for them, for every row that showed it.
QImage _initialsPicture(const QString& initial, double ratio, QPointF offset)
{
    struct Made
    {
        QString initial;
        double ratio;
        QPointF offset;
        QImage image;
    };
    static std::vector<Made> made;
    for (const Made& m : made)
        if (m.initial == initial && m.ratio == ratio && m.offset == offset)
            return m.image;
    const int pixels = int(std::ceil(kSlot * ratio + std::max(offset.x(), offset.y()))) + 1;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        const QRectF box(offset / ratio, QSizeF(kSlot, kSlot));
        QLinearGradient warm(box.topLeft(), box.bottomRight());
        warm.setColorAt(0, QColor(0xFF, 0xB5, 0x3D));
        warm.setColorAt(1, QColor(0xFF, 0x4F, 0x9A));
        p.setPen(Qt::NoPen);
        p.setBrush(warm);
        p.drawEllipse(box);
        p.setPen(Qt::white);
        p.setFont(_font(kSlot / 2, QFont::ExtraBold));
        p.drawText(box, Qt::AlignCenter, initial);
    }
    // A thread names few senders; a long one drops the oldest first.
    if (made.size() >= 64)
        made.erase(made.begin());
    made.push_back({initial, ratio, offset, image});
    return image;
}

QString _hint(const models::PackItem& item)
{
    const QString token = item.token().value_or(QString());
    return token.isEmpty() ? item.name : token;
}

} // namespace

ChatThreadRow::ChatThreadRow(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    // A layout drops its shaped glyphs once laid out unless told to keep
    // them, and finding where a picture stands and drawing the row would
    // each shape the text again.
    for (QTextLayout* layout : {&m_body, &m_nameLine, &m_timeLine})
        layout->setCacheEnabled(true);
}

ChatThreadRow::~ChatThreadRow() = default;

void ChatThreadRow::setRow(const ChatRow& row)
{
    if (row == m_row)
        return;
    m_row = row;
    relayout();
    Q_EMIT rowChanged();
}

void ChatThreadRow::setCatalog(const QVariant& catalog)
{
    m_catalog = catalog;
    relayout();
    Q_EMIT catalogChanged();
}

void ChatThreadRow::setAvatar(QQmlComponent* component)
{
    if (component == m_avatarComponent)
        return;
    m_avatarComponent = component;
    relayout();
    Q_EMIT componentsChanged();
}

void ChatThreadRow::setPicture(QQmlComponent* component)
{
    if (component == m_pictureComponent)
        return;
    m_pictureComponent = component;
    relayout();
    Q_EMIT componentsChanged();
}

void ChatThreadRow::componentComplete()
{
    QQuickItem::componentComplete();
    relayout();
}

void ChatThreadRow::relayout()
{
    // Each input set while the row is made would lay it out again.
    if (!isComponentComplete())
        return;
    const models::PacksCatalog catalog = m_catalog.canConvert<models::PacksCatalog>()
                                             ? m_catalog.value<models::PacksCatalog>()
                                             : models::PacksCatalog{};
    const bool mine = m_row.mine;
    const double maxWidth = mine ? 260 : 250;
    m_named = !mine && m_row.firstOfRun;
    m_time = m_row.lastOfRun ? chatTime(m_row.message.createdAt) : QString();
    m_timed = !m_time.isEmpty();
    m_topGap = mine ? 0 : (m_row.firstOfRun ? 8 : 2);

    const bool large = m_row.emojiOnly;
    m_info = layoutEmojiTextInto(m_body, m_row.message.text, catalog, chatFont(large ? 34 : 15),
                                 large ? maxWidth : maxWidth - 2 * kPadX);
    // Lines of their own height, or of the pictures' height with the text
    // centred on them as the pictures are.
    double y = 0;
    for (int i = 0; i < m_body.lineCount(); ++i) {
        QTextLine line = m_body.lineAt(i);
        if (m_info.plain) {
            line.setPosition(QPointF(0, y));
            y += line.height();
        } else {
            line.setPosition(
                QPointF(0, i * m_info.lineHeight + (m_info.lineHeight - line.height()) / 2));
        }
    }
    m_pictures.clear();
    for (const EmojiPicture& p : m_info.pictures)
        m_pictures.push_back({p, builtinEmojiPicture(p.item)});

    m_nameHeight = 0;
    if (m_named) {
        const QFont font = _font(12, QFont::Bold);
        _oneLine(
            m_nameLine,
            QFontMetricsF(font).elidedText(m_row.message.user.name(), Qt::ElideRight, maxWidth),
            font);
        m_nameHeight = _lineHeight(m_nameLine);
    }
    m_timeHeight = 0;
    m_timeWidth = 0;
    if (m_timed) {
        _oneLine(m_timeLine, m_time, _font(11));
        m_timeHeight = _lineHeight(m_timeLine);
        m_timeWidth =
            m_timeLine.lineCount() > 0 ? std::ceil(m_timeLine.lineAt(0).naturalTextWidth()) : 0;
    }
    const QString avatar = m_row.message.user.avatar.value_or(QString());
    m_initials = m_named && avatarKind(avatar) == AvatarKind::Initials;
    m_initial = m_initials ? avatarInitials(m_row.message.user.name()) : QString();

    const double nameBlock = m_named ? m_nameHeight + 2 : 0;
    const double bodyWidth = large ? m_info.width : std::min(m_info.width + 2 * kPadX, maxWidth);
    const double bodyHeight = large ? m_info.height : m_info.height + kPadTop + kPadBottom;
    // Someone else's message stands beside the avatar's slot.
    m_lineHeight = mine ? bodyHeight : std::max(kSlot, nameBlock + bodyHeight);
    m_bodyRect = QRectF(0, m_topGap + nameBlock, bodyWidth, bodyHeight);

    setObjectName(QStringLiteral("history-") + m_row.message.id);
    setImplicitHeight(m_topGap + m_lineHeight + (m_timed ? 2 + m_timeHeight : 0) +
                      (m_row.lastOfRun ? 10 : 2));
    remakeChildren();
    place();
}

void ChatThreadRow::remakeChildren()
{
    delete m_avatarItem;
    m_avatarItem = nullptr;
    for (QQuickItem* item : m_pictureItems)
        delete item;
    m_pictureItems.clear();
    QQmlContext* context = qmlContext(this);
    if (m_named && !m_initials && m_avatarComponent && context) {
        const QString avatar = m_row.message.user.avatar.value_or(QString());
        m_avatarItem = qobject_cast<QQuickItem*>(m_avatarComponent->createWithInitialProperties(
            {{QStringLiteral("name"), m_row.message.user.name()},
             {QStringLiteral("avatar"), avatar}},
            context));
        if (m_avatarItem) {
            // Owned by the row, as an item made by its own component is.
            m_avatarItem->setParent(this);
            m_avatarItem->setParentItem(this);
        }
    }
    for (const Picture& p : m_pictures) {
        if (!p.builtin.isEmpty() || !m_pictureComponent || !context)
            continue;
        auto* item = qobject_cast<QQuickItem*>(m_pictureComponent->createWithInitialProperties(
            {{QStringLiteral("item"), QVariant::fromValue(p.place.item)},
             {QStringLiteral("size"), m_info.pictureSize},
             {QStringLiteral("objectName"), p.place.key}},
            context));
        if (item) {
            item->setParent(this);
            item->setParentItem(this);
            m_pictureItems.push_back(item);
        }
    }
}

void ChatThreadRow::place()
{
    if (!isComponentComplete())
        return;
    const bool mine = m_row.mine;
    const bool large = m_row.emojiOnly;
    const double bodyX = mine ? width() - kRightGap - m_bodyRect.width() : kColumnX;
    m_bodyRect.moveLeft(bodyX);
    m_textRect = large ? QRectF(m_bodyRect.topLeft(), QSizeF(m_info.width, m_info.height))
                       : QRectF(m_bodyRect.x() + kPadX, m_bodyRect.y() + kPadTop, m_info.width,
                                m_info.height);
    m_nameRect = m_named ? QRectF(kColumnX, m_topGap, mine ? 260 : 250, m_nameHeight) : QRectF();
    m_timeRect = m_timed ? QRectF(mine ? width() - kRightGap - m_timeWidth : kTimeX,
                                  m_topGap + m_lineHeight + 2, m_timeWidth, m_timeHeight)
                         : QRectF();
    m_avatarRect = m_named ? QRectF(0, m_topGap + m_lineHeight - kSlot, kSlot, kSlot) : QRectF();

    if (m_avatarItem)
        m_avatarItem->setPosition(m_avatarRect.topLeft());
    qsizetype made = 0;
    for (const Picture& p : m_pictures) {
        if (!p.builtin.isEmpty() || made >= qsizetype(m_pictureItems.size()))
            continue;
        m_pictureItems[made++]->setPosition(m_textRect.topLeft() + QPointF(p.place.x, p.place.y));
    }
    polish();
    Q_EMIT laidOut();
}

void ChatThreadRow::geometryChange(const QRectF& now, const QRectF& before)
{
    QQuickItem::geometryChange(now, before);
    if (now.width() != before.width())
        place();
    else if (now.height() != before.height())
        polish();
}

void ChatThreadRow::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        polish();
}

QRectF ChatThreadRow::drawnRect() const
{
    QRectF out;
    if (!m_row.emojiOnly)
        // The shadow below and the antialiased edge around.
        out = m_bodyRect.adjusted(-1, -1, 1, 4);
    out |= m_textRect;
    out |= m_avatarRect;
    if (m_named && m_nameLine.lineCount() > 0)
        // The raised shadow a pixel under the name.
        out |= QRectF(m_nameRect.topLeft(),
                      QSizeF(m_nameLine.lineAt(0).naturalTextWidth() + 1, m_nameRect.height() + 1));
    out |= m_timeRect;
    // A picture may stand out of its line's box.
    const double size = m_info.pictureSize;
    for (const Picture& picture : m_pictures)
        out |= QRectF(m_textRect.topLeft() + QPointF(picture.place.x, picture.place.y),
                      QSizeF(size, size));
    return out.adjusted(-1, -1, 1, 1) & QRectF(0, 0, width(), height());
}

void ChatThreadRow::updatePolish()
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // On whole device pixels of the row, so everything in the picture
    // stands on the pixels it would in a picture of the whole row; most of
    // a row is empty, and its picture is filled, uploaded and blended.
    const QRectF drawn = drawnRect();
    const QPoint from(int(std::floor(drawn.left() * ratio)), int(std::floor(drawn.top() * ratio)));
    const QPoint to(int(std::ceil(drawn.right() * ratio)), int(std::ceil(drawn.bottom() * ratio)));
    const QSize pixels(to.x() - from.x(), to.y() - from.y());
    m_imageAt = QPointF(from) / ratio;
    if (drawn.isEmpty() || pixels.isEmpty()) {
        m_image = QImage();
    } else {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        paint(m_image, ratio);
    }
    m_imageChanged = true;
    update();
}

void ChatThreadRow::paint(QImage& image, double ratio) const
{
    QPainter p(&image);
    p.translate(-m_imageAt);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    // First, on the clear picture: nothing else of the row stands under
    // the bubble or its shadow, and its layers are copied in one.
    if (!m_row.emojiOnly)
        paintBubbleOnClear(p, m_bodyRect, BubbleLook{m_row.mine, m_row.mine, pointed()});
    if (m_initials) {
        // On whole device pixels: the picture was drawn at the avatar's
        // fraction of a pixel, so it holds the pixels the disc would have
        // where it stands.
        const QPointF at = m_avatarRect.topLeft() * ratio;
        const QPointF whole(std::floor(at.x()), std::floor(at.y()));
        p.drawImage(whole / ratio, _initialsPicture(m_initial, ratio, at - whole));
    }
    if (m_named) {
        // Raised: the shadow a pixel under the name, so it reads over video.
        p.setPen(kNameShadow);
        m_nameLine.draw(&p, m_nameRect.topLeft() + QPointF(0, 1));
        p.setPen(kNameColor);
        m_nameLine.draw(&p, m_nameRect.topLeft());
    }
    p.setPen(Qt::white);
    m_body.draw(&p, m_textRect.topLeft());
    const double size = m_info.pictureSize;
    for (const Picture& picture : m_pictures) {
        if (picture.builtin.isEmpty())
            continue;
        const QRectF box(m_textRect.topLeft() + QPointF(picture.place.x, picture.place.y),
                         QSizeF(size, size));
        const QImage image = _builtinPicture(picture.builtin, qRound(size * ratio));
        if (!image.isNull()) {
            QSizeF shown = QSizeF(image.size()) / ratio;
            p.drawImage(QRectF(box.center() - QPointF(shown.width(), shown.height()) / 2, shown),
                        image);
            continue;
        }
        // Without its picture, its token, fitted to the square.
        const QString token = picture.place.item.token().value_or(QStringLiteral("?"));
        QFont font = chatFont(size);
        const double wide = QFontMetricsF(font).horizontalAdvance(token);
        if (wide > size)
            font.setPixelSize(std::max(6, int(size * size / wide)));
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, token);
    }
    if (m_timed) {
        p.setPen(kTimeColor);
        m_timeLine.draw(&p, m_timeRect.topLeft());
    }
}

QSGNode* ChatThreadRow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (!m_imageChanged && node)
        return node;
    m_imageChanged = false;
    // A new picture, a new node: its texture goes with the old one.
    delete node;
    if (m_image.isNull() || !window())
        return nullptr;
    node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureCanUseAtlas));
    node->setFiltering(QSGTexture::Linear);
    node->setRect(QRectF(m_imageAt, QSizeF(m_image.size()) / m_image.devicePixelRatio()));
    return node;
}

QString ChatThreadRow::spoken() const
{
    if (m_pictures.empty())
        return m_row.message.text;
    QString out = m_row.message.text;
    // From the last, so the earlier offsets hold.
    for (auto it = m_pictures.rbegin(); it != m_pictures.rend(); ++it) {
        const QString key = it->place.key;
        const qsizetype dash = key.lastIndexOf(u'-');
        const qsizetype at = key.mid(dash + 1).toLongLong();
        const QString token = it->place.item.token().value_or(QString());
        if (!token.isEmpty() && out.mid(at, token.size()) == token)
            out.replace(at, token.size(), it->place.item.name);
    }
    return out;
}

QVariantList ChatThreadRow::pictures() const
{
    QVariantList out;
    for (const Picture& p : m_pictures)
        out.push_back(QVariantMap{{QStringLiteral("key"), p.place.key},
                                  {QStringLiteral("hint"), _hint(p.place.item)},
                                  {QStringLiteral("x"), m_textRect.x() + p.place.x},
                                  {QStringLiteral("y"), m_textRect.y() + p.place.y},
                                  {QStringLiteral("size"), m_info.pictureSize},
                                  {QStringLiteral("painted"), !p.builtin.isEmpty()}});
    return out;
}

QVariantMap ChatThreadRow::pictureAt(double x, double y) const
{
    const double size = m_info.pictureSize;
    for (const Picture& p : m_pictures) {
        const QRectF box(m_textRect.topLeft() + QPointF(p.place.x, p.place.y), QSizeF(size, size));
        if (box.contains(QPointF(x, y)))
            return {{QStringLiteral("hint"), _hint(p.place.item)},
                    {QStringLiteral("x"), box.x()},
                    {QStringLiteral("y"), box.y()},
                    {QStringLiteral("size"), size}};
    }
    return {};
}

} // namespace ombla

#include "moc_chat_thread_row.cpp"
