// The Qt tests share one QApplication, created on first use on the offscreen platform.
#pragma once

class QApplication;

QApplication* EnsureTestApplication();
