/*
 * Builds the chat column from a header with the status line and Clear, a scrolling transcript, and
 * an input bar, then keeps it in step with the ChatWindowManager through its change signals.
 * Message changes refill the transcript and the status line. Processing changes go through
 * showProcessing, which updates the transcript's waiting state, gives the keyboard back to the
 * input and starts the send button's bounce. showInputState is the one place that enables the
 * input and the send button, colours and sizes the button and shows the note about a missing
 * screenshot. Text edits, screenshot changes and processing changes all call it. The send button's
 * drawn scale multiplies two animated values: its resting size and a bounce.
 */
#include "ChatPanelView.h"

#include "ChatInputField.h"
#include "ChatTexts.h"
#include "ChatWindowManager.h"
#include "ListScrollArea.h"
#include "SymbolButton.h"
#include "TranscriptListView.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PlainButton.h"
#include "ui/PlainLabel.h"
#include "ui/Surface.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// blankMotion moves the send button between its resting scales. bounceMotion runs the bounce from
// 0 to 1. bounceHeight is the extra fraction the button grows at the bounce's midpoint.
const Motion blankMotion = Motion::spring(0.2, 1);
const Motion bounceMotion = Motion::linear(0.35);
constexpr qreal bounceHeight = 0.2;

} // namespace

// m_sendScale starts at the disabled size 0.8 and m_bounce at its end value 1, so the button first
// appears at rest, with no bounce running.
ChatPanelView::ChatPanelView(ChatWindowManager &chat, QWidget *parent)
    : QWidget(parent)
    , m_chat(chat)
    , m_sendScale(0.8)
    , m_bounce(1)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new Surface(Palette::regularMaterial());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 20, 24, 20);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new PlainLabel(QStringLiteral("Pexilo AI"),
        Fonts::custom(QString::fromLatin1(Fonts::hafferSemiBold), 18), Palette::primaryLabel()));
    m_status = new PlainLabel(
        QString(), Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 13), Palette::secondaryLabel());
    m_status->setObjectName(QStringLiteral("status"));
    titles->addWidget(m_status);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    auto *clear = new PlainButton;
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setAccessibleName(QStringLiteral("Clear"));
    clear->setFocusPolicy(Qt::TabFocus);
    clear->setCursor(Qt::PointingHandCursor);
    auto *clearLayout = new QHBoxLayout(clear);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    clearLayout->addWidget(new PlainLabel(QStringLiteral("Clear"),
        Fonts::custom(QString::fromLatin1(Fonts::hafferMedium), 14), Palette::orange()));
    // Clear only forwards to the manager; the transcript empties when messagesChanged comes back.
    connect(clear, &QAbstractButton::clicked, this, [this] { m_chat.clearConversation(); });
    m_clearButton = clear;
    headerRow->addWidget(clear);
    column->addWidget(header);
    column->addWidget(Surface::divider());

    m_scrollArea = new ListScrollArea;
    m_transcript = new TranscriptListView;
    m_transcript->setAutoFillBackground(false);
    m_scrollArea->setWidget(m_transcript);
    column->addWidget(m_scrollArea, 1);
    column->addWidget(Surface::divider());

    auto *inputBar = new Surface(Palette::regularMaterial());
    auto *inputColumn = new QVBoxLayout(inputBar);
    inputColumn->setContentsMargins(20, 16, 20, 16);
    inputColumn->setSpacing(10);
    m_noQuestionsNote = new PlainLabel(QString::fromUtf8(noQuestionsText),
        Fonts::custom(QString::fromLatin1(Fonts::hafferRegular), 13), Palette::secondaryLabel());
    m_noQuestionsNote->setObjectName(QStringLiteral("noQuestionsNote"));
    m_noQuestionsNote->setWordWrap(true);
    m_noQuestionsNote->hide();
    inputColumn->addWidget(m_noQuestionsNote);
    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(12);
    inputColumn->addLayout(inputRow);
    auto *pill = new Surface(Palette::withOpacity(Palette::quaternaryLabel(), 0.5), 18);
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(16, 12, 16, 12);
    m_input = new ChatInputField;
    m_input->setObjectName(QStringLiteral("input"));
    pillLayout->addWidget(m_input);
    inputRow->addWidget(pill, 1, Qt::AlignVCenter);
    SymbolButton::Look sendLook;
    sendLook.symbol = QStringLiteral("arrow.up.circle.fill");
    sendLook.colour = sendButtonColor(false, true);
    sendLook.detailColour = Qt::white;
    sendLook.symbolSize = 28;
    sendLook.frameSide = 34; // room for the bounce
    m_sendButton = new SymbolButton(sendLook);
    m_sendButton->setFocusPolicy(Qt::TabFocus);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setAccessibleName(QStringLiteral("Send"));
    inputRow->addWidget(m_sendButton, 0, Qt::AlignVCenter);
    column->addWidget(inputBar);

    connect(m_input, &ChatInputField::submitted, this, &ChatPanelView::sendMessage);
    connect(m_sendButton, &QAbstractButton::clicked, this, &ChatPanelView::sendMessage);
    connect(m_input, &QPlainTextEdit::textChanged, this, &ChatPanelView::showInputState);
    // Scale is the resting size times 1 + 0.2·sin(π·bounce). A bounce of 0 or 1 gives the resting
    // size; 0.5 gives 1.2 times it, so an enabled button peaks at 1.2. Either value's change
    // redraws the button. The call just below draws it once at 0.8, since sin π is about 0.
    const auto scaleSendButton = [this] {
        m_sendButton->setScale(m_sendScale.value() * (1 + bounceHeight * qSin(M_PI * m_bounce.value())));
    };
    connect(&m_sendScale, &AnimatedValue::valueChanged, this, scaleSendButton);
    connect(&m_bounce, &AnimatedValue::valueChanged, this, scaleSendButton);
    scaleSendButton();

    // The status text depends on the message count, so it is refreshed with each new list.
    connect(&chat, &ChatWindowManager::messagesChanged, this, [this] {
        m_transcript->setMessages(m_chat.messages());
        showStatus();
    });
    connect(&chat, &ChatWindowManager::isProcessingChanged, this, &ChatPanelView::showProcessing);
    connect(&chat, &ChatWindowManager::currentScreenshotChanged, this, &ChatPanelView::showInputState);
    // The transcript is no stop of Tab's: the page keys scroll it from the input.
    m_input->installEventFilter(this);
    m_transcript->setMessages(chat.messages());
    // Seeds the shown state, so that the first isProcessingChanged is compared against what the
    // transcript actually shows.
    m_shownProcessing = chat.isProcessing();
    m_transcript->setProcessing(m_shownProcessing);
    showStatus();
    showInputState();
}

bool ChatPanelView::takesQuestions() const
{
    // Tests only the manager's copy of the screenshot; the manager's sendMessage also requires the
    // conversation's own image.
    return m_chat.currentScreenshot().has_value();
}

bool ChatPanelView::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the input are looked at. Page Up and Page Down are consumed, so the text
    // field never sees them; every other key passes on.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            m_scrollArea->verticalScrollBar()->triggerAction(
                key == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Processing is checked first, so the button stays orange during a wait even when the input is
// blank.
QColor ChatPanelView::sendButtonColor(bool isProcessing, bool inputIsBlank)
{
    if (isProcessing)
        return Palette::orange();
    if (inputIsBlank)
        return Palette::withOpacity(Palette::secondaryLabel(), 0.3);
    return Palette::blue();
}

void ChatPanelView::sendMessage()
{
    // The text stays in the input when the manager refuses it, for example when it is blank or an
    // answer is still awaited.
    if (m_chat.sendMessage(m_input->toPlainText()))
        m_input->clear();
}

void ChatPanelView::showStatus()
{
    m_status->setText(ChatTexts::chatStatusText(m_chat.isProcessing(), m_chat.messages().size()));
}

void ChatPanelView::showProcessing()
{
    // The status is refreshed before the early return, because the manager emits its signal even
    // when the value has not changed.
    const bool processing = m_chat.isProcessing();
    showStatus();
    if (processing == m_shownProcessing)
        return; // written again with the same value
    m_shownProcessing = processing;
    m_transcript->setProcessing(processing);
    // A field that had the keyboard when it was disabled gets it back,
    // unless the keyboard has gone to another control since.
    if (processing)
        m_inputHadFocus = m_input->hasFocus();
    // This runs after m_shownProcessing changes, because showInputState enables the input from
    // that value. It may also set m_inputHadFocus when it moves the keyboard off the input.
    showInputState();
    // Focus goes back only when the window is active and nothing else holds the keyboard: no focus
    // widget, or the window itself after showInputState's hand-off.
    const QWidget *focused = QApplication::focusWidget();
    if (!processing && m_inputHadFocus && m_input->isEnabled() && window()->isActiveWindow()
        && (!focused || focused == window())) {
        m_input->setFocus(Qt::OtherFocusReason);
    }
    // Cleared once processing ends, so that a later hand-off starts fresh.
    if (!processing)
        m_inputHadFocus = false;
    // The send button bounces at every change of the state.
    m_bounce.setValue(0);
    m_bounce.animateTo(1, bounceMotion);
}

void ChatPanelView::showInputState()
{
    // A conversation without its screenshot takes no questions: the input
    // says so rather than offering a send that does nothing.
    const bool takes = takesQuestions();
    m_noQuestionsNote->setVisible(!takes);
    // typing follows the shown processing state rather than the manager's, so it matches the
    // transcript. sendable does not look at processing; the manager refuses a send during a wait.
    const bool typing = takes && !m_shownProcessing;
    const bool blank = ChatTexts::isBlankInput(m_input->toPlainText());
    const bool sendable = takes && !blank;
    // A control that is disabled with the keyboard in it would hand it on to
    // the next one, with its focus ring: the input takes it instead, or the
    // window holds it unseen until the input can take it back.
    const QWidget *focused = QApplication::focusWidget();
    // Example: processing starts with the keyboard in the input, so typing is false. The window
    // then takes the focus unseen, and m_inputHadFocus lets showProcessing restore it later. If
    // the send button has focus when the text goes blank while typing is true, the input takes the
    // focus instead.
    if ((focused == m_input && !typing) || (focused == m_sendButton && !sendable)) {
        m_inputHadFocus = true;
        if (typing)
            m_input->setFocus(Qt::OtherFocusReason);
        else
            window()->setFocus(Qt::OtherFocusReason);
    }
    // Enabled states change only after the focus has been moved off any control about to be
    // disabled.
    m_input->setEnabled(typing);
    m_sendButton->setEnabled(sendable);
    // Passes !sendable as the blank flag, so with no screenshot the button takes the grey blank
    // colour unless a wait is running.
    m_sendButton->setColour(sendButtonColor(m_chat.isProcessing(), !sendable));
    // The resting size is 1.0 when sending is possible and 0.8 otherwise; the bounce multiplies
    // whichever is current.
    m_sendScale.animateTo(sendable ? 1.0 : 0.8, blankMotion);
}
