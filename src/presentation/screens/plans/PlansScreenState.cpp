#include "PlansScreenState.h"

#include "app/Navigator.h"
#include "core/constants/ApiConstants.h"
#include "data/models/JsonText.h"
#include "data/services/ApiService.h"

namespace kavro {

PlanView PlanView::fromJson(const boost::json::object& plan) {
    PlanView v;
    v.name = jsontext::optText(plan, "name").value_or(QString());
    v.price = jsontext::optText(plan, "price").value_or(QString());
    v.currency = jsontext::optText(plan, "currency").value_or(QString());
    v.period = jsontext::optText(plan, "period").value_or(QString());
    v.recommended = jsontext::isTrue(plan, "recommended");
    if (const auto* features = jsontext::find(plan, "features"); features && features->is_array())
        v.features = jsontext::textList(features->as_array());
    return v;
}

QString PlanView::buttonLabel() const {
    return recommended ? QStringLiteral("Obtener ") + name : QStringLiteral("Seleccionar Plan");
}

QString PlanView::dialogPlanName() const { return name.isEmpty() ? QStringLiteral("Premium") : name; }

QVariantMap PlanView::toVariant() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("price"), price},
            {QStringLiteral("currency"), currency},
            {QStringLiteral("period"), period},
            {QStringLiteral("recommended"), recommended},
            {QStringLiteral("features"), features},
            {QStringLiteral("buttonLabel"), buttonLabel()}};
}

PlansScreenState::PlansScreenState(QObject* parent) : QObject(parent) {}

void PlansScreenState::setEmbedded(bool embedded) {
    if (m_embedded == embedded)
        return;
    m_embedded = embedded;
    Q_EMIT embeddedChanged();
}

QVariantList PlansScreenState::plans() const {
    QVariantList list;
    for (const auto& p : _plans)
        list.append(p.toVariant());
    return list;
}

void PlansScreenState::componentComplete() {
    auto task = _loadPlans();
    Q_UNUSED(task);
}

QCoro::Task<void> PlansScreenState::_loadPlans() {
    if (m_started)
        co_return;
    m_started = true;
    QPointer<PlansScreenState> self(this);
    ApiService& api = m_api ? *m_api : ApiService::instance();
    const QList<boost::json::object> loaded = co_await api.getPlans();
    if (!self)
        co_return;  // the page closed meanwhile
    _plans.clear();
    for (const auto& plan : loaded)
        _plans.append(PlanView::fromJson(plan));
    _isLoading = false;
    Q_EMIT plansChanged();
    Q_EMIT isLoadingChanged();
}

void PlansScreenState::choosePlan(int index) {
    if (index < 0 || index >= _plans.size())
        return;
    const QString name = _plans.at(index).dialogPlanName();
    _dialogTitle = QStringLiteral("Activar Plan ") + name;
    _dialogBody = QStringLiteral("Para activar o renovar tu suscripción al plan ") + name +
                  QStringLiteral(", comunícate directamente con nuestro bot oficial en Telegram:") +
                  QStringLiteral("\n\n") + ApiConstants::botHandle();
    _dialogOpen = true;
    Q_EMIT dialogChanged();
}

void PlansScreenState::closeDialog() {
    if (!_dialogOpen)
        return;
    _dialogOpen = false;
    Q_EMIT dialogChanged();
}

void PlansScreenState::goBack() { Navigator::instance()->pop(); }

PlansScreenState::Arrangement PlansScreenState::arrangementFor(qreal cardsWidth) {
    if (cardsWidth >= 1080)
        return Arrangement::Row;
    if (cardsWidth >= 760)
        return Arrangement::Grid;
    return Arrangement::Column;
}

qreal PlansScreenState::cardWidth(qreal cardsWidth, int cardCount) {
    switch (arrangementFor(cardsWidth)) {
    case Arrangement::Row:
        // Equal shares, 8 on each side of each card.
        return cardCount > 0 ? cardsWidth / cardCount - 16 : cardsWidth;
    case Arrangement::Grid:
        return (cardsWidth - 20) / 2;
    case Arrangement::Column:
        return cardsWidth;
    }
    return cardsWidth;
}

qreal PlansScreenState::contentWidth(qreal pageWidth) {
    return qMax<qreal>(0, qMin(kMaxContentWidth, pageWidth - 2 * kSideMargin));
}

qreal PlansScreenState::topMargin(bool embedded) { return embedded ? 84 : 20; }

qreal PlansScreenState::bottomMargin(bool embedded, qreal windowWidth) {
    if (!embedded)
        return 20;
    return windowWidth >= 720 ? 84 : 100;
}

}  // namespace kavro
