"""Waiting as the tests wait: for what they expect to see, polled, never for a fixed time."""

import time


def wait_for(condition, seconds, step=0.05):
    """condition()'s first true answer, or its last answer after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        answer = condition()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(step)
