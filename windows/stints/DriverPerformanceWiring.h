#pragma once
// The driver performance report in the program: made at start-up hidden
// under its class (toggled by "Driver Performance Report"), refreshed by
// the laps refresh group while it shows, its counts and operations handed
// to the setup dialog through its setup port. The stints module makes it.

class IWindowHost;

void MakeDriverPerformanceReport(IWindowHost& Host);
