#pragma once

class QQmlEngine;

// Prepares a QML engine for the program's module; main and every test harness call it.
void prepareEngine(QQmlEngine &engine);
