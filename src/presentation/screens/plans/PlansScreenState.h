#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <QCoroTask>

#include <boost/json/object.hpp>

namespace kavro {

class ApiService;

// One plan as the page shows it, read leniently from the service's plan map.
struct PlanView {
    QString name;          // may be empty
    QString price;
    QString currency;      // empty when absent
    QString period;        // empty when absent
    bool recommended = false;
    QStringList features;

    static PlanView fromJson(const boost::json::object& plan);
    // "€9.99 / /mes"-style pieces the card lays out on one baseline.
    QString buttonLabel() const;   // "Obtener <name>" or "Seleccionar Plan"
    QString dialogPlanName() const;  // the name, or "Premium" without one
    QVariantMap toVariant() const;
};

// State of the plans page: loads the plans once, opens the activation dialog.
class PlansScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList plans READ plans NOTIFY plansChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogBody READ dialogBody NOTIFY dialogChanged)
public:
    enum class Arrangement { Row, Grid, Column };
    Q_ENUM(Arrangement)

    explicit PlansScreenState(QObject* parent = nullptr);
    // For tests: a client other than the process-wide one.
    void setApi(ApiService* api) { m_api = api; }

    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    bool isLoading() const { return _isLoading; }
    QVariantList plans() const;
    const QList<PlanView>& planViews() const { return _plans; }
    bool dialogOpen() const { return _dialogOpen; }
    QString dialogTitle() const { return _dialogTitle; }
    QString dialogBody() const { return _dialogBody; }

    Q_INVOKABLE void choosePlan(int index);
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void goBack();

    // Layout rules, pure so they can be tested.
    Q_INVOKABLE static kavro::PlansScreenState::Arrangement arrangementFor(qreal cardsWidth);
    Q_INVOKABLE static qreal cardWidth(qreal cardsWidth, int cardCount);
    // Width left for the cards: the page less 24 on each side, at most 1180.
    Q_INVOKABLE static qreal contentWidth(qreal pageWidth);
    Q_INVOKABLE static qreal topMargin(bool embedded);
    Q_INVOKABLE static qreal bottomMargin(bool embedded, qreal windowWidth);
    static constexpr qreal kSideMargin = 24;
    static constexpr qreal kMaxContentWidth = 1180;

    // Starts the load; QML does this when the page is complete.
    QCoro::Task<void> _loadPlans();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void embeddedChanged();
    void isLoadingChanged();
    void plansChanged();
    void dialogChanged();

private:
    ApiService* m_api = nullptr;
    bool m_embedded = false;
    bool m_started = false;
    bool _isLoading = true;
    QList<PlanView> _plans;
    bool _dialogOpen = false;
    QString _dialogTitle;
    QString _dialogBody;
};

}  // namespace kavro
