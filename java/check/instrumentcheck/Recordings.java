package instrumentcheck;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.LinkedHashSet;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What a recording of a digitizer session (docs/recording.md) shows of the trigger: a read after a forced trigger
 * is a read of an acquisition whose trigger never came. On real hardware a forced read also takes the whole wait;
 * on the simulated drivers, whose waits return at once, and in a replay, only the calls tell.
 */
final class Recordings {
    /** The head of each line that is read: a record's number, function and first inputs. The rest is skipped. */
    static final int HEAD = 512;
    private static final Pattern RECORD = Pattern.compile("^\\d+ (\\w+) status=(-?\\d+) ");
    private static final Pattern CHANNEL = Pattern.compile(" channel=(\\d+) ");

    private Recordings() {}

    /** The channels whose reads followed a forced trigger, in order; none when the file cannot be read. */
    static Set<Integer> forcedChannels(File recording) {
        Set<Integer> channels = new LinkedHashSet<>();
        try (InputStream in = Files.newInputStream(recording.toPath());
             Reader reader = new InputStreamReader(in, StandardCharsets.UTF_8)) {
            StringBuilder head = new StringBuilder(HEAD);
            boolean forced = false;
            for (int c; (c = reader.read()) != -1; ) {
                if (c != '\n') {
                    if (head.length() < HEAD) head.append((char) c);
                    continue;
                }
                Matcher m = RECORD.matcher(head);
                if (m.find()) {
                    String function = m.group(1);
                    if (function.equals("AcqrsD1_acquire")) forced = false;
                    else if (function.equals("AcqrsD1_forceTrig")) forced = true;
                    else if (function.equals("AcqrsD1_readData") && forced && Integer.parseInt(m.group(2)) >= 0) {
                        Matcher ch = CHANNEL.matcher(head);
                        if (ch.find()) channels.add(Integer.parseInt(ch.group(1)));
                    }
                }
                head.setLength(0);
            }
        } catch (IOException | NumberFormatException e) {
            return channels;
        }
        return channels;
    }
}
