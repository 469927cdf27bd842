"""Finding a running program on the accessibility bus, as a screen reader sees it."""
import time

import pyatspi


def find_app(name, timeout=10.0):
    """The application object named `name` (its executable's name), or None once `timeout` seconds have passed."""
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None
