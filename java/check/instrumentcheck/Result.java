package instrumentcheck;

import java.util.ArrayList;
import java.util.List;

/** What the check found of one bridge: its verdict and reason, and what the report shows besides. */
final class Result {
    static final String PASS = "PASS";
    static final String FAIL = "FAIL";
    static final String SKIP = "SKIP";

    /** One channel read: its statistics and the time the read took. */
    static final class Channel {
        final int channel;
        final int length;
        final double min;
        final double max;
        final double mean;
        final double rms;
        final double deviation;
        final long nanos;

        Channel(int channel, int length, double min, double max, double mean, double rms, double deviation, long nanos) {
            this.channel = channel;
            this.length = length;
            this.min = min;
            this.max = max;
            this.mean = mean;
            this.rms = rms;
            this.deviation = deviation;
            this.nanos = nanos;
        }
    }

    /** One native call and the time it took. */
    static final class Call {
        final String name;
        final long nanos;

        Call(String name, long nanos) {
            this.name = name;
            this.nanos = nanos;
        }
    }

    final Bridge bridge;
    String verdict;
    String reason;
    String description;
    int channels = -1;
    final List<Channel> reads = new ArrayList<>();
    final List<Call> calls = new ArrayList<>();
    final List<String> notes = new ArrayList<>();
    final List<String> failures = new ArrayList<>();
    String skip;
    /** The recording of the bridge's session, or null. */
    String recording;
    /** The JVM's own output lines, as the report shows them when the bridge failed. */
    final List<String> output = new ArrayList<>();

    Result(Bridge bridge) {
        this.bridge = bridge;
    }

    static Result skipped(Bridge bridge, String why) {
        Result r = new Result(bridge);
        r.verdict = SKIP;
        r.reason = why;
        return r;
    }

    /** The line of the bridge: its name, its verdict and what was found or why. */
    String line() {
        return bridge.name() + " " + verdict + " " + Text.escape(reason);
    }
}
