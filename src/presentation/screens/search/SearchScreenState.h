#pragma once

#include "data/models/MediaItem.h"
#include "presentation/kit/PageAction.h"
#include "presentation/kit/PageLoad.h"
#include "presentation/kit/RecordListModel.h"
#include "presentation/kit/ScreenState.h"
#include "presentation/views/PosterGridLayout.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <QCoroTask>

namespace kavro {

// State of the search page: a search 300 ms after the last keystroke, at once on a kind chip;
// the newest search is the one shown.
class SearchScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Run with the chosen mediaItem; when not set, the detail page is pushed.
    Q_PROPERTY(kavro::PageAction itemTapAction MEMBER m_onItemTap NOTIFY itemTapActionChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth WRITE setPageWidth NOTIFY layoutChanged)
    Q_PROPERTY(kavro::PosterGridSpec layout READ layout NOTIFY layoutChanged)

    // The field as last typed.
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(QString selectedType READ selectedType NOTIFY selectedTypeChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(kavro::RecordListModel* results READ results CONSTANT)
    Q_PROPERTY(bool isKids READ isKids NOTIFY kidsChanged)
    // What the results area shows: Welcome, Results or NoResults (a search running shows its
    // skeleton whatever this says).
    Q_PROPERTY(kavro::SearchScreenState::View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY viewChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY viewChanged)
    Q_PROPERTY(QString hintText READ hintText NOTIFY kidsChanged)
    Q_PROPERTY(QString fieldHint READ fieldHint NOTIFY kidsChanged)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY kidsChanged)
public:
    enum class View { Welcome, Results, NoResults };
    Q_ENUM(View)

    static constexpr std::chrono::milliseconds kDebounce{300};

    explicit SearchScreenState(QObject* parent = nullptr);

    qreal pageWidth() const { return m_pageWidth; }
    void setPageWidth(qreal width);
    PosterGridSpec layout() const { return m_layout; }

    QString query() const { return _query; }
    QString selectedType() const { return _selectedType; }
    bool isSearching() const { return _search->isLoading(); }
    RecordListModel* results() const { return _results; }
    QList<MediaItem> resultList() const { return _results->records<MediaItem>(); }
    bool isKids() const { return m_kids; }
    View view() const;
    QString countText() const;
    QString noResultsText() const;
    QString hintText() const;
    QString fieldHint() const;
    QString welcomeText() const;
    bool searchPending() const { return _debounce->isActive(); }
    // The kind chips, in display order: [{"label", "value"}].
    Q_INVOKABLE static QVariantList typeOptions();

    // Every change of the field.
    Q_INVOKABLE void _onQueryChanged(const QString& text);
    // The clear button: the field empties, and the results follow after the delay.
    Q_INVOKABLE void clearQuery();
    Q_INVOKABLE void _onTypeSelected(const QString& value);
    Q_INVOKABLE void openItem(const kavro::MediaItem& item);
    Q_INVOKABLE void goBack();

    // Completes once the answer was applied or dropped.
    QCoro::Task<void> _performSearch();

Q_SIGNALS:
    void itemTapActionChanged();
    void layoutChanged();
    void queryChanged();
    void selectedTypeChanged();
    void isSearchingChanged();
    void kidsChanged();
    void viewChanged();
    // The field is emptied by the page (clear button): the view sets its text.
    void fieldCleared();

protected:
    void onStart() override;

private:
    void setShownQuery(const QString& query);
    void readKids();

    PageLoad* _search;
    RecordListModel* _results;
    QTimer* _debounce;
    QString _query;
    QString _selectedType;
    // The query the results area is about: the one of the last search begun.
    QString m_shownQuery;
    bool m_kids = false;
    bool m_wasSearching = false;
    PageAction m_onItemTap;
    qreal m_pageWidth = 0;
    PosterGridSpec m_layout;
};

}  // namespace kavro
