package bridgetest;

import java.util.List;
import java.util.function.IntFunction;
import java.util.function.Supplier;

/**
 * A simulated driver as the fault matrix sees it: its call log, its fault switches and its status texts.
 *
 * @param callNames the names of the driver calls made since the log was last cleared, in order
 * @param fail makes a driver function return a status on its nth call from now, or on every call when nth is 0
 * @param textOf the text that the driver gives for a status
 * @param messageCall the driver call that throwException makes for its message
 * @param failure a failure that the driver does not know, with a text of its own
 * @param warning a warning that the driver does not know, with a text of its own
 */
record SimulatedDriver(Supplier<List<String>> callNames, Runnable clearLog, FaultSwitch fail, Runnable clearFaults,
        IntFunction<String> textOf, String messageCall, int failure, int warning) {
    /** The simulated driver's own call that sets a fault. */
    interface FaultSwitch {
        void set(String function, int status, int nth);
    }
}
