package guidecheck;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;

/**
 * Every relative link of every page under the folder in the system property "docs.folder", in its
 * subfolders too, leads to a file and, where it names one, to a heading of that file: the guide as the
 * sources hold it, and the documentation folder of an installed tree with the front page above the guide.
 */
class GuideLinksTest {
    static final Pattern LINK = Pattern.compile("\\]\\(([^)#\\s]+)(#[^)]*)?\\)");
    static final Pattern HEADING = Pattern.compile("#{1,6} +(.*?) *");

    static List<Path> pages() throws IOException {
        Path folder = GuideTest.folder();
        try (Stream<Path> files = Files.walk(folder)) {
            List<Path> pages = files.filter(p -> p.toString().endsWith(".md")).sorted().collect(Collectors.toList());
            assertFalse(pages.isEmpty(), "no pages in " + folder);
            return pages;
        }
    }

    /** The anchors of a page's headings, as a Markdown renderer makes them. */
    static Set<String> anchors(Path page) throws IOException {
        Set<String> anchors = new TreeSet<>();
        for (String line : Files.readAllLines(page, StandardCharsets.UTF_8)) {
            Matcher m = HEADING.matcher(line);
            if (m.matches()) {
                anchors.add(m.group(1).toLowerCase(Locale.ROOT).replaceAll("[^\\p{L}\\p{N} _-]", "").replace(' ', '-'));
            }
        }
        return anchors;
    }

    @Test
    void everyRelativeLinkLeadsToAFileAndHeading() throws IOException {
        Path folder = GuideTest.folder();
        List<String> broken = new ArrayList<>();
        for (Path page : pages()) {
            Matcher m = LINK.matcher(new String(Files.readAllBytes(page), StandardCharsets.UTF_8));
            while (m.find()) {
                String target = m.group(1);
                if (target.contains("://")) continue;
                Path file = page.getParent().resolve(target);
                if (!Files.exists(file)) {
                    broken.add(folder.relativize(page) + ": " + target);
                } else if (m.group(2) != null && !anchors(file).contains(m.group(2).substring(1))) {
                    broken.add(folder.relativize(page) + ": " + target + m.group(2));
                }
            }
        }
        assertTrue(broken.isEmpty(), "links to nothing: " + broken);
    }
}
