#pragma once

#include "JsonText.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

namespace kavro {

// One subscription plan as the service describes it, with the texts its card shows.
struct Plan {
    Q_GADGET
    QML_VALUE_TYPE(plan)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString price MEMBER price CONSTANT)
    Q_PROPERTY(QString currency MEMBER currency CONSTANT)
    Q_PROPERTY(QString period MEMBER period CONSTANT)
    Q_PROPERTY(bool recommended MEMBER recommended CONSTANT)
    Q_PROPERTY(QStringList features MEMBER features CONSTANT)
    Q_PROPERTY(QString periodText READ periodText CONSTANT)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(QString dialogPlanName READ dialogPlanName CONSTANT)
public:
    QString name;       // may be empty
    QString price;      // shown as sent: "2.25", "Gratis"
    QString currency;   // empty when absent
    QString period;     // empty when absent, e.g. "/mes"
    bool recommended = false;
    QStringList features;

    // Lenient: every key may be missing or of another type.
    static Plan fromJson(const boost::json::object& object);
    boost::json::object toJson() const;

    // What follows the price: "" without a period, " / " + period, or the period alone when it
    // already starts with "/" ("$2.25 /mes", not "$2.25 / /mes").
    QString periodText() const;
    QString buttonLabel() const;     // "Obtener <name>" or "Seleccionar Plan"
    QString dialogPlanName() const;  // the name, or "Premium" without one

    bool operator==(const Plan&) const = default;
};

}  // namespace kavro
