<?php
// Prepares a fresh project server: the database, and a count file for each product (read by the developers'
// copies before the first run is counted). Run once from the command line: php setup.php
declare(strict_types=1);

require __DIR__ . '/lib/run_counter.php';

if (PHP_SAPI !== 'cli') {
    http_response_code(404);
    exit;
}
$config = crv_config();
foreach ($config['products'] as $product) {
    $count = crv_run_count($config, $product);
    crv_write_count_file($config, $product, $count);
    echo "$product: $count runs so far\n";
}
