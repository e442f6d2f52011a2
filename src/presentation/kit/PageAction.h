#pragma once

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <utility>

namespace kavro {

// An action handed to a pushed page as one of its inputs: the detail page's "sign in first",
// search's "a result was chosen", the player's next and previous episode.
//
// The page that pushes builds it with bind(owner, …): the call is dropped once the owner is
// destroyed, and the owner's handler checks that its own page is still shown, like any
// continuation. The pushed page declares a property of this type (the QML view passes it on
// to the state object unchanged) and calls it with invoke(). An empty action does nothing.
class PageAction {
    Q_GADGET
    QML_VALUE_TYPE(pageAction)
    Q_PROPERTY(bool isSet READ isSet CONSTANT)
public:
    PageAction() = default;

    template <class Owner, class Handler>
    static PageAction bind(Owner* owner, Handler handler) {
        PageAction action;
        action.m_call = std::make_shared<std::function<void(const QVariant&)>>(
            [guard = QPointer<Owner>(owner), handler = std::move(handler)](const QVariant& argument) {
                if (guard)
                    handler(argument);
            });
        return action;
    }

    bool isSet() const { return bool(m_call); }
    Q_INVOKABLE void invoke(const QVariant& argument = QVariant()) const {
        if (m_call) {
            const auto call = m_call;  // the handler may replace the page's copy
            (*call)(argument);
        }
    }

    // Runs the action, or `fallback` when the opener gave none (a page opened on its own opens
    // the detail page itself).
    template <class Fallback>
    void invokeOr(const QVariant& argument, Fallback fallback) const {
        if (m_call)
            invoke(argument);
        else
            fallback();
    }

    bool operator==(const PageAction& other) const { return m_call == other.m_call; }

private:
    std::shared_ptr<std::function<void(const QVariant&)>> m_call;
};

}  // namespace kavro

Q_DECLARE_METATYPE(kavro::PageAction)
