#pragma once

// Pictures of the traffic-light button ButtonAlarmStatus.
enum class AlarmLight { Red, Green, Orange };
