/*
 * A fixed-width panel for the current screenshot: a header with a sidebar toggle, two titles and a
 * close button, then a divider, then a scrolling column with the image and centred Copy and Save
 * buttons. The panel keeps no image of its own; showScreenshot reads the chat window manager's
 * current screenshot at construction and on each currentScreenshotChanged. The sidebar button
 * shows only while the conversation sidebar is not expanded, kept in step by
 * isSidebarExpandedChanged. Copy and Save call into the chat window manager.
 */
#include "ScreenshotPanelView.h"

#include "ChatWindowManager.h"
#include "HoverActionButton.h"
#include "ScreenshotImageView.h"
#include "SymbolButton.h"
#include "store/ConversationManager.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainLabel.h"
#include "ui/Surface.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

ScreenshotPanelView::ScreenshotPanelView(ChatWindowManager &chat, ConversationManager &conversations,
    std::function<void()> closeAndSave, QWidget *parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_conversations(conversations)
{
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new Surface(Palette::regularMaterial());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 20, 24, 20);
    SymbolButton::Look sidebarLook;
    sidebarLook.symbol = QStringLiteral("sidebar.left");
    sidebarLook.colour = Palette::secondaryLabel();
    sidebarLook.symbolSize = 16;
    sidebarLook.frameSide = 20;
    m_sidebarButton = new SymbolButton(sidebarLook);
    // Tab focus only: a click leaves the keyboard focus where it was, while Tab can still reach
    // the button.
    m_sidebarButton->setFocusPolicy(Qt::TabFocus);
    m_sidebarButton->setObjectName(QStringLiteral("sidebarButton"));
    m_sidebarButton->setAccessibleName(QStringLiteral("Show conversations"));
    // The sidebar's state lives in the conversation manager; this button's visibility follows it
    // through the signal connected below.
    connect(m_sidebarButton, &QAbstractButton::clicked, this, [this] { m_conversations.toggleSidebar(); });
    headerRow->addWidget(m_sidebarButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new PlainLabel(QStringLiteral("Screenshot"),
        Fonts::custom(QString::fromLatin1(Fonts::hafferSemiBold), 17), Palette::primaryLabel()));
    titles->addWidget(new PlainLabel(QStringLiteral("Reference Image"),
        Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 13), Palette::secondaryLabel()));
    headerRow->addLayout(titles);
    // The stretch pushes the close button to the right edge.
    headerRow->addStretch(1);
    SymbolButton::Look closeLook;
    closeLook.symbol = QStringLiteral("xmark.circle.fill");
    closeLook.colour = Palette::quaternaryLabel();
    closeLook.detailColour = Palette::secondaryLabel();
    closeLook.symbolSize = 20;
    closeLook.frameSide = 22;
    m_closeButton = new SymbolButton(closeLook);
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setAccessibleName(QStringLiteral("Close"));
    // closeAndSave is copied into the lambda. An empty function is allowed, and then a click does
    // nothing.
    connect(m_closeButton, &QAbstractButton::clicked, this, [closeAndSave] {
        if (closeAndSave)
            closeAndSave();
    });
    headerRow->addWidget(m_closeButton);
    column->addWidget(header);
    column->addWidget(Surface::divider());

    auto *scrollArea = new QScrollArea;
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette areaPalette = scrollArea->palette();
    areaPalette.setColor(QPalette::Window, Palette::thinMaterial());
    scrollArea->setPalette(areaPalette);
    scrollArea->viewport()->setAutoFillBackground(true);
    // A click on the image leaves the keyboard in the chat's input, and Tab
    // goes on to the buttons under it: the area shows no focus of its own.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    // The image view keeps room for its shadow inside these 24 and 20 points.
    const QMargins shadow = ScreenshotImageView::shadowMargins;
    // The image view's shadow margins are taken off the layout's margins, so the visible image
    // still starts 24 in and 20 down. With a left shadow margin of 8, for example, the layout
    // margin is 16. The bottom keeps its full 20 because the buttons, not the image, end the
    // column.
    stack->setContentsMargins(24 - shadow.left(), 20 - shadow.top(), 24 - shadow.right(), 20);
    stack->setSpacing(0);
    m_imageView = new ScreenshotImageView;
    m_imageView->setObjectName(QStringLiteral("screenshot"));
    stack->addWidget(m_imageView);
    // The gap under the image looks like 20 because the image view already reserves its bottom
    // shadow margin.
    stack->addSpacing(20 - shadow.bottom());
    m_actions = new QWidget;
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    m_copyButton = new HoverActionButton(
        QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [this] { m_chat.copyScreenshotToClipboard(); });
    m_copyButton->setObjectName(QStringLiteral("copyScreenshotButton"));
    m_saveButton = new HoverActionButton(
        QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"), [this] { m_chat.saveScreenshot(); });
    m_saveButton->setObjectName(QStringLiteral("saveScreenshotButton"));
    // Stretches on both sides centre the Copy and Save pair.
    actions->addStretch(1);
    actions->addWidget(m_copyButton);
    actions->addWidget(m_saveButton);
    actions->addStretch(1);
    stack->addWidget(m_actions);
    // A resizable scroll widget is at least as tall as the viewport; this stretch keeps the image
    // and buttons at the top.
    stack->addStretch(1);
    scrollArea->setWidget(content);
    column->addWidget(scrollArea, 1);

    connect(&chat, &ChatWindowManager::currentScreenshotChanged, this, &ScreenshotPanelView::showScreenshot);
    const auto showSidebarButton
        = [this] { m_sidebarButton->setVisible(!m_conversations.isSidebarExpanded()); };
    connect(&conversations, &ConversationManager::isSidebarExpandedChanged, this, showSidebarButton);
    // Both are run once so the panel is right before any signal arrives.
    showSidebarButton();
    showScreenshot();
}

void ScreenshotPanelView::showScreenshot()
{
    const std::optional<QImage> &image = m_chat.currentScreenshot();
    m_imageView->setImage(image);
    // Visibility follows what the image view holds after setImage, not the optional passed to it.
    m_actions->setVisible(m_imageView->image().has_value());
}
