#pragma once

#include "model/DriveModel.h"

#include <QSet>

// A simulated drive that acknowledges every write but keeps its value in the
// parameters listed: a drive that refuses a value without saying so.
class KeepingDrive : public DriveModel
{
public:
    using DriveModel::DriveModel;

    QSet<int> kept;

    bool writeParameter(int number, qint16 value, qint64 nowUs) override
    {
        if (kept.contains(number)) {
            readParameter(number, nowUs); // time moves on as for any request
            return true;
        }
        return DriveModel::writeParameter(number, value, nowUs);
    }
};
