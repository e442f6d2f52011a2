#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <functional>

namespace kavro {

// A page's keyboard map: named actions, their keys and their handlers on the state object.
// The page view forwards the keys its focus chain did not use:
//   Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)
// An action fires once per key press unless it asks for auto-repeat (seeking, volume).
class KeyActionMap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page's state object")
    Q_PROPERTY(QVariantList actions READ actionList CONSTANT)
public:
    struct Action {
        QString name;
        QList<QKeySequence> keys;
        std::function<void()> handler;
        bool autoRepeat = false;
    };

    explicit KeyActionMap(QObject* parent = nullptr);

    void add(QString name, QList<QKeySequence> keys, std::function<void()> handler, bool autoRepeat = false);
    const QList<Action>& actions() const { return m_actions; }
    // [{"name", "keys": ["Space", …], "autoRepeat"}], for help overlays.
    QVariantList actionList() const;

    // True when the key belongs to an action (the event is then consumed, even when an
    // auto-repeat was ignored).
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool isAutoRepeat);
    Q_INVOKABLE bool trigger(const QString& name);

private:
    const Action* find(const QKeyCombination& combination) const;
    QList<Action> m_actions;
};

}  // namespace kavro
