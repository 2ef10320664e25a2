package bridgetest;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;

import tovid.tarsk.olem.k417.serbaun.core.devices.Instrument;
import tovid.tarsk.olem.k417.serbaun.core.exceptions.DeviceException;

/**
 * One digitizer as the tests drive it: an object of the model's own Java class (a subclass that records its
 * callbacks, see Recorder) and the DigitizerChannel and DigitizerTrigger classes of the same package, all
 * called through their native methods.
 */
final class Digitizer {
    /** What the device subclass of each model does in its callbacks. */
    static final class Recorder {
        final List<String> callbacks = new ArrayList<>();
        RuntimeException descriptionFailure;

        void description(String text) {
            callbacks.add("setDescription:" + text);
            if (descriptionFailure != null) throw descriptionFailure;
        }

        void channels(int count) {
            callbacks.add("setChannels:" + count);
        }
    }

    private final Instrument device;
    private final Recorder recorder;
    private final Class<?> channelClass;
    private final Class<?> triggerClass;

    Digitizer(Instrument device, Recorder recorder) {
        this.device = device;
        this.recorder = recorder;
        String pkg = device.getClass().getSuperclass().getPackageName();
        try {
            channelClass = Class.forName(pkg + ".DigitizerChannel");
            triggerClass = Class.forName(pkg + ".DigitizerTrigger");
        } catch (ClassNotFoundException e) {
            throw new AssertionError(e);
        }
    }

    boolean initialize() throws DeviceException {
        return (Boolean) call(device, "nativeInitialize");
    }

    void configure(int samples, int segments, double samplingInterval, double delayTime) throws DeviceException {
        call(device, "nativeConfigure", samples, segments, samplingInterval, delayTime);
    }

    double[] getData(int channel, int samples, int segments, int timeout) throws DeviceException {
        return (double[]) call(device, "nativeGetData", channel, samples, segments, timeout);
    }

    boolean close() throws DeviceException {
        return (Boolean) call(device, "nativeClose");
    }

    void setSamples(int samples) throws DeviceException {
        call(device, "nativeSetSamples", samples);
    }

    void setHorizontal(double samplingInterval, double delayTime) throws DeviceException {
        call(device, "nativeSetHorizontal", samplingInterval, delayTime);
    }

    /** On a new DigitizerChannel object each call: every one acts on the digitizer that the bridge has open. */
    void setVertical(int channel, double fullScale, double offset, int coupling, int bandwidth) throws DeviceException {
        call(newInstance(channelClass), "nativeSetVertical", channel, fullScale, offset, coupling, bandwidth);
    }

    /** On a new DigitizerTrigger object each call. */
    void setTrigger(int coupling, int slope, double level) throws DeviceException {
        call(newInstance(triggerClass), "nativeSetTrigger", coupling, slope, level);
    }

    List<String> callbacks() {
        return recorder.callbacks;
    }

    void failDescription(RuntimeException failure) {
        recorder.descriptionFailure = failure;
    }

    Instrument device() {
        return device;
    }

    private static Object newInstance(Class<?> type) {
        try {
            return type.getConstructor().newInstance();
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    /** Calls a native method by name; what it throws reaches the caller as it was thrown. */
    static Object call(Object target, String name, Object... args) throws DeviceException {
        for (Method method : target.getClass().getMethods()) {
            if (!method.getName().equals(name) || method.getParameterCount() != args.length) continue;
            try {
                return method.invoke(target, args);
            } catch (InvocationTargetException e) {
                Throwable cause = e.getCause();
                if (cause instanceof DeviceException) throw (DeviceException) cause;
                if (cause instanceof RuntimeException) throw (RuntimeException) cause;
                if (cause instanceof Error) throw (Error) cause;
                throw new AssertionError(cause);
            } catch (IllegalAccessException e) {
                throw new AssertionError(e);
            }
        }
        throw new AssertionError("no method " + name + " on " + target.getClass());
    }
}
