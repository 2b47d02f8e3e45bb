#pragma once

#include "views/AlarmLight.h"
#include "views/DriveDisplay.h"

#include <QIcon>
#include <QPixmap>

// Every picture of the main window, drawn here with QPainter (no picture files).
namespace Pictures
{
enum class Tool {
    Parameters,     // ButtonParametersUtility
    SaveToFile,     // ButtonSaveParamInFile
    ReadFromFile,   // ButtonReadParamFromFile
    SaveInFlash,    // ButtonSaveParamInFlash
    ResetDrive,     // ButtonResetDrive
    Scope,          // ButtonScope
    Monitor,        // ButtonMonitor
    AlarmStatus,    // ButtonAlarmStatus (design picture: the orange light)
    AutomaticMode,  // ButtonAutomaticMode
    LoopSchema,     // ButtonLoopSchema
};

QIcon ToolIcon(Tool tool, int size = 28);
QPixmap TrafficLight(AlarmLight light, int size = 28);
// The maker's emblem (splash, background, About box).
QPixmap Logo(int size);
// A servo drive of the Vantor family, for the background window, its display showing
// display. ratio: device pixels per logical pixel (0: Looks::PictureRatio()).
QPixmap Drive(int height, const DriveDisplay &display, qreal ratio = 0);
QIcon ApplicationIcon();
}
