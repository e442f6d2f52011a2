/*
 * Reads a subscription plan from JSON, writes it back and composes the card's texts from its
 * fields. Missing texts become empty strings on reading and are written as empty strings, not
 * null.
 */
#include "Plan.h"

namespace kavro {

Plan Plan::fromJson(const boost::json::object& object) {
    Plan p;
    p.name = jsontext::optText(object, "name").value_or(QString());
    p.price = jsontext::optText(object, "price").value_or(QString());
    p.currency = jsontext::optText(object, "currency").value_or(QString());
    p.period = jsontext::optText(object, "period").value_or(QString());
    p.recommended = jsontext::isTrue(object, "recommended");
    // Anything but a list leaves features empty; elements of other types are turned into their
    // text form.
    if (const auto* features = jsontext::find(object, "features"); features && features->is_array())
        p.features = jsontext::textList(features->as_array());
    return p;
}

boost::json::object Plan::toJson() const {
    boost::json::array list;
    for (const QString& f : features)
        list.emplace_back(f.toStdString());
    boost::json::object o;
    // toStdString encodes as UTF-8, the encoding Boost.JSON strings use.
    o["name"] = name.toStdString();
    o["price"] = price.toStdString();
    o["currency"] = currency.toStdString();
    o["period"] = period.toStdString();
    o["recommended"] = recommended;
    o["features"] = std::move(list);
    return o;
}

QString Plan::periodText() const {
    if (period.isEmpty())
        return {};
    // The leading blank separates it from the price: "/mes" gives " /mes" and "mes" gives " /
    // mes".
    return period.startsWith(u'/') ? QStringLiteral(" ") + period : QStringLiteral(" / ") + period;
}

QString Plan::buttonLabel() const {
    return recommended ? QStringLiteral("Obtener ") + name : QStringLiteral("Seleccionar Plan");
}

QString Plan::dialogPlanName() const { return name.isEmpty() ? QStringLiteral("Premium") : name; }

}  // namespace kavro
