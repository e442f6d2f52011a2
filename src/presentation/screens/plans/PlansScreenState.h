#pragma once

#include "data/models/Plan.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"

#include <QObject>
#include <QQmlEngine>

#include <QCoroTask>

namespace kavro {

// Where the plans page puts its cards for a width: one value the view binds to, also used by
// the loading placeholder.
struct PlansLayout {
    Q_GADGET
    QML_VALUE_TYPE(plansLayout)
    Q_PROPERTY(qreal cardsWidth MEMBER cardsWidth CONSTANT)
    Q_PROPERTY(int arrangement MEMBER arrangement CONSTANT)
    Q_PROPERTY(qreal cellWidth MEMBER cellWidth CONSTANT)
    Q_PROPERTY(qreal cardWidth MEMBER cardWidth CONSTANT)
    Q_PROPERTY(qreal cardInset MEMBER cardInset CONSTANT)
    Q_PROPERTY(qreal spacing MEMBER spacing CONSTANT)
    Q_PROPERTY(bool equalHeights MEMBER equalHeights CONSTANT)
    Q_PROPERTY(qreal topMargin MEMBER topMargin CONSTANT)
    Q_PROPERTY(qreal bottomMargin MEMBER bottomMargin CONSTANT)
public:
    qreal cardsWidth = 0;   // the page less its side margins, at most 1180
    int arrangement = 0;    // PlansScreenState::Arrangement
    qreal cellWidth = 0;    // the card's slot in the flow
    qreal cardWidth = 0;    // the card inside its slot
    qreal cardInset = 0;    // card x inside its slot
    qreal spacing = 0;      // between slots, both directions
    bool equalHeights = true;  // cards of a row share the tallest card's height
    qreal topMargin = 0;
    qreal bottomMargin = 0;
    bool operator==(const PlansLayout&) const = default;
};

// State of the plans page: loads the plans once, opens the activation dialog.
class PlansScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY layoutChanged)
    Q_PROPERTY(kavro::PlansLayout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(kavro::RecordListModel* plans READ plans CONSTANT)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogBody READ dialogBody NOTIFY dialogChanged)
public:
    enum class Arrangement { Row, Grid, Column };
    Q_ENUM(Arrangement)

    explicit PlansScreenState(QObject* parent = nullptr);

    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    PlansLayout layout() const { return m_layout; }

    // True from creation until the plans are there.
    bool isLoading() const { return !_load->isLoaded(); }
    RecordListModel* plans() const { return _plans; }
    QList<Plan> planList() const { return _plans->records<Plan>(); }
    bool dialogOpen() const { return _dialogOpen; }
    QString dialogTitle() const { return _dialogTitle; }
    QString dialogBody() const { return _dialogBody; }

    Q_INVOKABLE void choosePlan(int index);
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void goBack();

    // Layout rules, pure so they can be tested.
    static Arrangement arrangementFor(qreal cardsWidth);
    static qreal cardWidth(qreal cardsWidth, int cardCount);
    // Width left for the cards: the page less 24 on each side, at most 1180.
    static qreal contentWidth(qreal pageWidth);
    static qreal topMargin(bool embedded);
    static qreal bottomMargin(bool embedded, qreal windowWidth);
    static PlansLayout layoutFor(qreal pageWidth, bool embedded, int cardCount);
    static constexpr qreal kSideMargin = 24;
    static constexpr qreal kMaxContentWidth = 1180;

    // The one load; a second call does nothing. Completes once the plans are applied.
    QCoro::Task<void> _loadPlans();

Q_SIGNALS:
    void embeddedChanged();
    void layoutChanged();
    void isLoadingChanged();
    void dialogChanged();

protected:
    void onStart() override;

private:
    void updateLayout();

    PageLoad* _load;
    RecordListModel* _plans;
    bool m_embedded = false;
    bool m_requested = false;
    bool m_wasLoading = true;
    qreal m_pageWidth = 0;
    PlansLayout m_layout;
    bool _dialogOpen = false;
    QString _dialogTitle;
    QString _dialogBody;
};

}  // namespace kavro
