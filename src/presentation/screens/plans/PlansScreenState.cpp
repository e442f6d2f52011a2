/*
 * Loads the subscription plans once, arranges them as cards and opens a dialog that sends the user
 * to the Telegram bot for the chosen one. Page width, embedding and number of plans all feed
 * updateLayout, which recomputes the whole layout and announces it only when it differs. The
 * static functions build that layout step by step, from content width to arrangement to card size.
 */
#include "PlansScreenState.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "presentation/kit/DetachedTask.h"

namespace kavro {

PlansScreenState::PlansScreenState(QObject* parent)
    : ScreenState(parent),
      _load(new PageLoad(this, QStringLiteral("planes"))),
      _plans(new RecordListModel(this)) {
    // The load's status can change without loading starting or ending; m_wasLoading lets only real
    // flips through to the view.
    connect(_load, &PageLoad::statusChanged, this, [this] {
        if (m_wasLoading == isLoading())
            return;
        m_wasLoading = isLoading();
        Q_EMIT isLoadingChanged();
    });
    // In a row the card width depends on how many plans there are, so the layout must follow the
    // list.
    connect(_plans, &RecordListModel::countChanged, this, &PlansScreenState::updateLayout);
    updateLayout();
    // Escape leaves a pushed plans page; embedded, the home screen owns the key.
    keyActions()->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape)}, [this] {
        if (!m_embedded)
            goBack();
    });
}

void PlansScreenState::setEmbedded(bool embedded) {
    if (m_embedded == embedded)
        return;
    m_embedded = embedded;
    Q_EMIT embeddedChanged();
    // Embedding changes the top and bottom margins.
    updateLayout();
}

void PlansScreenState::setPageWidth(qreal width) {
    if (qFuzzyCompare(m_pageWidth, width))
        return;
    m_pageWidth = width;
    updateLayout();
}

void PlansScreenState::updateLayout() {
    const PlansLayout next = layoutFor(m_pageWidth, m_embedded, _plans->count());
    if (next == m_layout)
        return;
    m_layout = next;
    Q_EMIT layoutChanged();
}

void PlansScreenState::onStart() { detach(_loadPlans(), QStringLiteral("planes")); }

QCoro::Task<void> PlansScreenState::_loadPlans() {
    // Once a request has been made, further calls get a task that finishes without doing anything.
    // The lambda captures nothing, so its coroutine does not depend on the temporary closure.
    if (m_requested)
        return []() -> QCoro::Task<void> { co_return; }();
    m_requested = true;
    return _load->load(services().api().getPlans(), [this](QList<boost::json::object> loaded) {
        QList<Plan> plans;
        for (const auto& object : loaded)
            plans.append(Plan::fromJson(object));
        _plans->setRecords(plans);
        return PageLoad::Loaded;  // an empty list is still the answer: no retry, no error
    });
}

void PlansScreenState::choosePlan(int index) {
    // An index outside the list leaves the dialog as it was.
    if (index < 0 || index >= _plans->count())
        return;
    const QString name = _plans->recordAt<Plan>(index).dialogPlanName();
    _dialogTitle = QStringLiteral("Activar Plan ") + name;
    _dialogBody = QStringLiteral("Para activar o renovar tu suscripción al plan ") + name +
                  QStringLiteral(", comunícate directamente con nuestro bot oficial en Telegram:") +
                  QStringLiteral("\n\n") + ApiConstants::botHandle();
    // Title, body and flag are all set before the one signal that covers them.
    _dialogOpen = true;
    Q_EMIT dialogChanged();
}

void PlansScreenState::closeDialog() {
    if (!_dialogOpen)
        return;
    // Only the flag is reset; the texts stay until the next choice.
    _dialogOpen = false;
    Q_EMIT dialogChanged();
}

void PlansScreenState::goBack() { close(); }

// The thresholds apply to the width left for cards after the side margins, not to the page width.
PlansScreenState::Arrangement PlansScreenState::arrangementFor(qreal cardsWidth) {
    if (cardsWidth >= 1080)
        return Arrangement::Row;
    if (cardsWidth >= 760)
        return Arrangement::Grid;
    return Arrangement::Column;
}

// Three cards in 1080 get 360 each, less 16, so 344. With no plans loaded the full width is
// returned, which avoids dividing by zero.
qreal PlansScreenState::cardWidth(qreal cardsWidth, int cardCount) {
    switch (arrangementFor(cardsWidth)) {
    case Arrangement::Row:
        // Equal shares, 8 on each side of each card.
        return cardCount > 0 ? cardsWidth / cardCount - 16 : cardsWidth;
    case Arrangement::Grid:
        // Two columns share what the gap of 20 leaves: 800 gives 390 each.
        return (cardsWidth - 20) / 2;
    case Arrangement::Column:
        return cardsWidth;
    }
    return cardsWidth;
}

// Pages narrower than their two margins give 0, not a negative width.
qreal PlansScreenState::contentWidth(qreal pageWidth) {
    return qMax<qreal>(0, qMin(kMaxContentWidth, pageWidth - 2 * kSideMargin));
}

qreal PlansScreenState::topMargin(bool embedded) { return embedded ? 84 : 20; }

// layoutFor passes the page width here: embedded, 719 gives 100 and 720 gives 84.
qreal PlansScreenState::bottomMargin(bool embedded, qreal windowWidth) {
    if (!embedded)
        return 20;
    return windowWidth >= 720 ? 84 : 100;
}

PlansLayout PlansScreenState::layoutFor(qreal pageWidth, bool embedded, int cardCount) {
    PlansLayout l;
    l.cardsWidth = contentWidth(pageWidth);
    const Arrangement arrangement = arrangementFor(l.cardsWidth);
    l.arrangement = int(arrangement);
    l.cardWidth = cardWidth(l.cardsWidth, cardCount);
    switch (arrangement) {
    case Arrangement::Row:
        l.cardInset = 8;
        // Adds back the 16 that cardWidth took off, so the cells fill the row exactly and
        // cardInset centres each card in its cell.
        l.cellWidth = l.cardWidth + 16;
        break;
    case Arrangement::Grid:
        l.spacing = 20;
        l.cellWidth = l.cardWidth;
        break;
    case Arrangement::Column:
        l.spacing = 20;
        l.cellWidth = l.cardWidth;
        l.equalHeights = false;
        break;
    }
    l.topMargin = topMargin(embedded);
    l.bottomMargin = bottomMargin(embedded, pageWidth);
    return l;
}

}  // namespace kavro
