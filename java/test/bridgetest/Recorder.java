package bridgetest;

import java.util.ArrayList;
import java.util.List;

/** What a device object's callbacks were told, in order, for the adapters' subclasses of the device classes. */
final class Recorder {
    private final List<String> callbacks = new ArrayList<>();
    private RuntimeException descriptionFailure;

    void description(String text) {
        callbacks.add("setDescription:" + text);
        if (descriptionFailure != null) throw descriptionFailure;
    }

    void channels(int count) {
        callbacks.add("setChannels:" + count);
    }

    /** Each callback as "setDescription:TEXT" or "setChannels:N". */
    List<String> callbacks() {
        return callbacks;
    }

    /** setDescription throws this from now on, after recording its call. */
    void failDescription(RuntimeException failure) {
        descriptionFailure = failure;
    }
}
