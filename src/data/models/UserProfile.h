#pragma once

#include "JsonText.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

namespace kavro {

// The signed-in user, read from the "user" object of the sign-in answers.
struct UserProfile {
    Q_GADGET
    QML_VALUE_TYPE(userProfile)
    Q_PROPERTY(QString firstName MEMBER firstName CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QString photoUrl MEMBER photoUrl CONSTANT)
    Q_PROPERTY(QString planType MEMBER planType CONSTANT)
    Q_PROPERTY(int dailyContent MEMBER dailyContent CONSTANT)
    Q_PROPERTY(int dailyContentCount MEMBER dailyContentCount CONSTANT)
    Q_PROPERTY(bool isVip MEMBER isVip CONSTANT)
    Q_PROPERTY(int remainingViews READ remainingViews CONSTANT)
public:
    QString firstName = QStringLiteral("Usuario");
    QString username;
    QString photoUrl;                               // absolute or "data:" URL
    QString planType = QStringLiteral("DEFAULT");  // upper case
    int dailyContent = 5;                           // daily view allowance
    int dailyContentCount = 0;                      // views used today
    bool isVip = false;

    static UserProfile fromJson(const boost::json::object& user);
    boost::json::object toJson() const;

    // Views left today, between 0 and 999999.
    int remainingViews() const;

    bool operator==(const UserProfile&) const = default;
};

}  // namespace kavro
